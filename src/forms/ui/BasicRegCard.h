// The frame every registration card shares: a page of items laid out in
// pairs of caption and control, a row of buttons, and the close that asks
// "是否保存修改？" when the card holds unsaved input. The card's own class
// supplies the record (its core), the items and the save.
#pragma once

#include <QDialog>
#include <functional>

class IUiService;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TFmBasicRegCard : public QDialog {
    Q_OBJECT
public:
    TFmBasicRegCard(IUiService &ui, const QString &caption, QWidget *parent = nullptr);

    // Shows the card modally through the UI service.
    int Execute();

protected:
    // Places a caption and its control in the next cell of the page (two
    // pairs a row); the control gets the object name. Enter in the control
    // moves to the next one.
    void AddItem(const QString &caption, QWidget *control, const QString &objectName);
    QPushButton *AddButton(const QString &objectName, const QString &caption);
    // Below the page, above the buttons (the card's lists).
    QVBoxLayout *Body() const { return m_body; }
    IUiService &Ui() const { return m_ui; }

    // The card's record: whether it holds unsaved input, its save (false:
    // refused, the card stays) and its undo.
    virtual bool IsModified() const = 0;
    virtual bool Save() = 0;
    virtual void Undo() = 0;

    // "关  闭": asks about unsaved input first (Yes saves, No forgets it).
    void CloseCard();
    void closeEvent(QCloseEvent *event) override;
    // Escape asks as closing does, so typed input is never dropped unasked.
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs a button's work; a failure that escapes is shown, never thrown on.
    void Guarded(const std::function<void()> &work);

private:
    bool mayClose();

    IUiService &m_ui;
    QGridLayout *m_page;
    QVBoxLayout *m_body;
    QHBoxLayout *m_buttons;
    int m_items = 0;
    bool m_closing = false;
};

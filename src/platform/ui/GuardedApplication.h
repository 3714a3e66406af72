// The programs' application object, the last guard of event dispatch: an
// exception that escapes a slot or an event handler is shown to the user
// and the event counts as not handled, so the program goes on instead of
// aborting. Handlers still report their own foreseen errors themselves.
#pragma once

#include <QApplication>
#include <memory>
#include <utility>

class IUiService;

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int &argc, char **argv);
    ~TGuardedApplication() override;

    // The service the guard reports through; without one it uses boxes of
    // its own. The service must outlive its use here. Returns the previous.
    IUiService *SetUi(IUiService *ui) { return std::exchange(m_ui, ui); }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    IUiService &Ui();

    IUiService *m_ui = nullptr;
    std::unique_ptr<IUiService> m_ownUi;
};

// The common frame of the four management screens: the user's organisation
// tree on the left, the record list and sheet on the right, menus built
// from the function table with one dispatcher, the name search and the
// status bar. Each screen says what its list shows and what its commands do.
#pragma once

#include "context/SystemInfo.h"
#include "manage/ManageLists.h"
#include "units/OrgTree.h"
#include "forms/CardRow.h"
#include "forms/ui/BasicInfoMain.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class TFastTreeView;
namespace meta { class TCustomStructure; }

// What a management screen needs of the run.
struct TManageContext {
    TSheetContext sheet;
    meta::TCustomStructure &views;
    const TSystemInfo &info;
    QString programFolder;
    // Opens another screen of the module (the historical members of a unit);
    // set by whoever creates the screens.
    std::function<void(records::TManageKind, const QString &unitCode)> openScreen = {};
    // The status-change window for a member (mode 1 leaving, 2 death,
    // 3 suspension; empty key: the user chooses); true when a change was saved.
    std::function<bool(int mode, const QString &personKey, QWidget *parent)> changeStatus = {};
};

class TfmManageScreen : public TFmBasicInfoMain {
    Q_OBJECT
public:
    TfmManageScreen(const TManageContext &context, records::TManageKind kind, QWidget *parent = nullptr);

    // Builds the list definition from the view's list columns, the menus and
    // the tree, and selects the unit (the first node when empty or unknown).
    // False when the list definition cannot be made (the reason was shown).
    bool Prepare(const QString &unitCode = {});
    // Prepare, then shows the screen modally through the UI service.
    int Open(const QString &unitCode = {});

    // Re-runs the list, keeps the current record and loads its sheet once.
    void Refresh();
    // Runs the command of a function number (as its action would).
    void Dispatch(int number);
    // The action of a function number, or null when it is not on the screen.
    QAction *Action(int number) const;

    TFastTreeView *OrgTree() const { return m_tree; }
    const std::optional<records::TOrgNode> &SelectedUnit() const { return m_unit; }
    // Selects the unit in the tree and lists it as a click would.
    bool SelectUnit(const QString &code);
    // The name search as "开始查询" runs it.
    void SearchByName(const QString &text);
    qint64 ListedCount() const;

protected:
    // The screen's own commands; false for a number it does not handle.
    virtual bool Command(int number) = 0;
    // Lists the selected unit.
    virtual void ShowUnit(const records::TOrgNode &unit);
    // The list no longer shows what the last selection listed (a search or
    // new columns replaced it).
    virtual void ForgetListedUnit() {}

    void RefreshAfterSave() override;
    // The list settings hand their columns here.
    void SetSQLBuilder(const query::TSQLBuilder &columns) override;
    // What the delete and modify commands say when the list is empty.
    virtual QString EmptyListMessage() const = 0;

    records::TManageKind Kind() const { return m_kind; }
    const records::TManageScreenInfo &Info() const { return m_info; }
    const TManageContext &Manage() const { return m_manage; }
    const query::TSQLBuilder &ScreenList() const { return *m_screenList; }
    IUiService &Ui() const { return Context().ui; }
    // Shows the list of the builder and the status bar.
    void ShowList(const query::TSQLBuilder &builder);
    void LoadTree();
    bool TreeIsEmpty() const;
    QString CurrentKey() const;
    QString CurrentName() const;
    // The messages of the common guards; each true when the command may go on.
    bool NeedUnit(const QString &message);
    bool NeedRows(const QString &message);
    void NotYetProvided(int number);
    // The list of the combined statistics tables of a kind.
    void OpenStatistics(const QString &kindText);
    // The roster template window of a kind over the records of the units
    // given (each with the units below it).
    void OpenRoster(const QString &kind, const QStringList &unitCodes);
    // OpenRoster for the selected unit; without one, message.
    void OpenRosterOfUnit(const QString &kind, const QString &message);
    // Persons are added to a branch, joint branch, party group or a unit not
    // yet established only.
    bool NeedPersonUnit();
    // The data check of the selected unit after the question.
    void AskDataCheck(const QString &noUnitMessage);
    QPushButton *AddButton(const QString &objectName, const QString &caption, int action);
    // The person card of the screen's business: mode "0" a new person of
    // the selected unit, "1" the current row, moving through the list; the
    // list then shows what the card saved.
    void OpenPersonCard(records::TCardMode mode);
    QMenu *ListPopup() const { return m_popup; }
    QPushButton *LocateButton() const { return m_locate; }
    void UpdateStatusBar();

private:
    void BuildMenus();
    void BuildSearchBar(QWidget *side);
    void TreeClicked(const QModelIndex &index);
    // The status bar's note of a saved person now listed on another screen.
    void ReportMoved(const QString &key, const QString &name);
    // "定位党组织": the unit of the person found, with the person selected.
    void LocatePersonsUnit();
    bool CommonCommand(int number);
    void ShowHelp();

    TManageContext m_manage;
    records::TManageKind m_kind;
    const records::TManageScreenInfo &m_info;
    std::optional<query::TSQLBuilder> m_screenList;
    std::optional<records::TOrgNode> m_unit;
    TFastTreeView *m_tree;
    QMenuBar *m_menuBar;
    QMenu *m_popup;
    QLineEdit *m_nameBox;
    QPushButton *m_locate;
    QWidget *m_buttons;
    QLabel *m_userLabel;
    QLabel *m_unitLabel;
    QLabel *m_countLabel;
    QLabel *m_movedLabel;
    bool m_locating = false;
};

// The dialog of leaving the party, death and suspension of membership: the
// member is chosen on the first page (unit tree, member list) or passed in,
// the event is entered on the page of the mode. Checks, question and writes
// are workflows::TPartyMemberChange; this window only shows them.
#pragma once

#include "membership/PartyMemberChange.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TCodeNameBox;
class TFastTreeView;
namespace codes { class TCodeTables; }

// What the dialog works with.
struct TMemberChangeContext {
    db::Connection &connection;
    IUiService &ui;
    codes::TCodeTables &codeTables;
    workflows::IMemberChangeLog &log;
    const records::IRecordRules &rules;
    QString userUnit; // the user's organisation (D0107): the units offered lie under it
};

class TfrmPartyMemberChange : public QDialog {
    Q_OBJECT
public:
    // The pages in the order of the stack; an event's page is int(mode) + 1.
    enum Page { PageChoose, PageLeave, PageDeath, PageStop };

    explicit TfrmPartyMemberChange(const TMemberChangeContext &context, QWidget *parent = nullptr);

    // Shows the dialog through the UI service; true when a change was saved.
    bool Open(TStatusChange mode, const QString &personKey);
    // Everything Open does before the dialog is shown. With a person key the
    // event's page comes directly; false when the person cannot be read.
    bool Prepare(TStatusChange mode, const QString &personKey);

    bool Saved() const { return m_saved; }
    int CurrentPage() const;

    // The controls' work.
    void ShowMembers(const QString &unit);
    bool Next();
    void Prior();
    void Confirm();

private:
    QWidget *buildChoosePage();
    QWidget *buildLeavePage();
    QWidget *buildDeathPage();
    QWidget *buildStopPage();
    QLineEdit *dateEdit(const QString &name, int maxLength = 0);
    QWidget *kindButtons(TStatusChange change, QButtonGroup *&group);
    TCodeNameBox *codeBox(const QString &name);
    void pickCode(TCodeNameBox &box, const QString &table, const QString &filter, const QString &caption);
    void showEntryPage(const workflows::TChangedMember &member, bool entering);
    workflows::TMemberChangeInput input() const;
    void focusProblem(workflows::TMemberChangeField field);

    TMemberChangeContext m_context;
    workflows::TPartyMemberChange m_change;
    TStatusChange m_mode = TStatusChange::LeaveParty;
    std::optional<workflows::TChangedMember> m_member;
    bool m_passedIn = false;
    bool m_saved = false;

    QStackedWidget *m_pages;
    QLabel *m_heading;
    TFastTreeView *m_tree;
    QListWidget *m_members;
    QLineEdit *m_leaveDate;
    QButtonGroup *m_leaveKinds = nullptr;
    TCodeNameBox *m_reason;
    QLineEdit *m_authority;
    TCodeNameBox *m_authorityLevel;
    QLineEdit *m_deathDate;
    QButtonGroup *m_deathKinds = nullptr;
    QLineEdit *m_stopDate;
    QPushButton *m_prior;
    QPushButton *m_next;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// The member screen's commands and popup items: builds the dialog, shows it
// through context.ui and tells whether a change was saved (the caller then
// refreshes its list). An empty personKey lets the user choose the member.
bool RunPartyMemberChange(const TMemberChangeContext &context, TStatusChange mode, const QString &personKey,
                          QWidget *parent = nullptr);

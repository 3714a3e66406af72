// What the four management screens show: which persons or units each lists,
// the conditions a tree selection or a name search adds to the list
// definition, the function group of its menus and the actions bound to its
// buttons. The windows only apply these.
#pragma once

#include "context/SystemInfo.h"
#include "query/SQLBuilder.h"

#include <QStringList>

namespace db { class Connection; }

namespace meta { class TCustomStructure; }

namespace records {

struct TOrgNode;

enum class TManageKind { Org, Member, Applicant, History };

struct TManageScreenInfo {
    TManageKind kind;
    QString className;  // "TfmPMManage"
    QString caption;
    QString searchCaption; // of the search-result screen of the business
    QString business;   // the business view ("PartyMember" ...)
    int functionGroup;  // of T_Function
    QString keyField;   // A0000 or D0107
    QString nameField;  // A0101 or D0101
    // The actions bound to the add, modify, delete and list-settings
    // buttons; 0 where the screen has no such button.
    int addAction;
    int modifyAction;
    int deleteAction;
    int settingsAction;
};

const TManageScreenInfo &ManageScreen(TManageKind kind);

// The statuses a person screen lists ("5", "4", "7" on the member screen).
QStringList ListedStatuses(TManageKind kind);
// The screen whose list shows a person of this status, if any.
std::optional<TManageKind> ScreenOfStatus(const QString &status);
// The screen whose list shows the person now (after a save that may have
// moved them); none for an unknown key. Throws db::Error.
std::optional<TManageKind> ScreenOfPerson(db::Connection &connection, const QString &personKey);

// The list definition of a screen: the view's list columns with the
// screen's own status condition and sort. Throws query::TSQLBuildError when
// the structure lacks an item the screen needs.
query::TSQLBuilder ScreenList(const query::TSQLBuilder &columns, TManageKind kind);

// The list for a selected unit. Person screens: a branch, joint branch or
// unit not yet established lists its own persons, any other unit those of
// every unit below it; the historical screen always the unit's own.
// Organisations: the selected unit and its siblings within the scope.
query::TSQLBuilder UnitList(const query::TSQLBuilder &screenList, TManageKind kind, const TOrgNode &unit,
                            const QString &scopeCode);

// The name search under a unit: persons whose name contains the text or
// whose spelling initials are the text (any case); units whose name
// contains it. The typed text is matched literally.
query::TSQLBuilder NameSearch(const query::TSQLBuilder &screenList, TManageKind kind, const QString &unitCode,
                              const QString &text);

// The action names the installation kind hides on the screen.
QStringList HiddenActions(TManageKind kind, TVersionType version);

// The message of a command whose window a later version brings.
QString NotYetProvided(const QString &feature);

} // namespace records

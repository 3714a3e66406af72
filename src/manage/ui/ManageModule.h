// What the management screens share for a run: the code lists, the rules,
// the status derivation and the operation log. The shell opens the screens
// through it, and a screen opens the next (the former members of a unit,
// the status changes of a member) the same way.
#pragma once

#include "forms/OperationLog.h"
#include "codes/CodeTables.h"
#include "manage/ManageLists.h"
#include "rules/RecordLog.h"
#include "membership/StandardHooks.h"
#include "manage/ui/ManageScreen.h"

#include <map>
#include <memory>

class TManageModule {
public:
    TManageModule(db::Connection &connection, IUiService &ui, const TSystemInfo &info, meta::TCustomStructure &views,
                  QString programFolder);
    ~TManageModule();

    // The screen of the kind, not yet prepared.
    std::unique_ptr<TfmManageScreen> Create(records::TManageKind kind, QWidget *parent = nullptr);
    // Creates the screen, lists the unit (the first of the tree when empty)
    // and shows it modally.
    int Open(records::TManageKind kind, const QString &unitCode = {}, QWidget *parent = nullptr);
    // The combined statistics list of a kind (stats::StatKinds), its cells
    // limited as the screen of its business limits its list.
    void OpenStatistics(const QString &kindText, QWidget *parent);
    // The texts of the statistics kinds, in order.
    static QStringList StatisticsKinds();
    // The leaving, death or suspension window; true when a change was saved.
    bool ChangeStatus(int mode, const QString &personKey, QWidget *parent);

    codes::TCodeTables &CodeTables() { return m_codes; }

private:
    TManageContext Context(records::TManageKind kind);

    db::Connection &m_connection;
    IUiService &m_ui;
    const TSystemInfo &m_info;
    meta::TCustomStructure &m_views;
    QString m_folder;
    codes::TCodeTables m_codes;
    records::TStandardHooks m_hooks;
    TOperationLog m_log;
    // The log hook of each business, made at its first screen.
    std::map<QString, std::unique_ptr<records::TOperationRecordLog>> m_recordLogs;
};

// What the entries of system maintenance's menu (function group 24) do and
// which of them each installation kind shows. The window builds its actions
// from the function table and sends every one to the dispatcher that asks
// SysAdminCommand what to do with its number.
#pragma once

#include "context/SystemInfo.h"

#include <QString>
#include <vector>

class TFunctionMenu;

namespace maintenance {

enum class TSysAdminCommand {
    QuickTidy, // 2422
    Close, // 2423
    Initialise, // 2424
    FullTidy, // 2426
    Backup, // 2441
    Restore, // 2442
    Help, // 2481
    Support, // 2482
    About, // 2485
    StructureSend, // 2454
    StructureReceive, // 2455: receive mode "8"
    ReportUp, // 2461, 24101 (on a network client a backup)
    ReturnInfo, // 2462
    Receive, // 2463: receive mode "6"
    ReceiveBackup, // 24102: receive mode "11"
    ReceivedList, // 24134
    OtherWindow, // a window of another part of the program
    None, // a group heading or separator
};

TSysAdminCommand SysAdminCommand(int number);
// The caption of the window an OtherWindow entry opens.
QString OtherWindowCaption(int number, TVersionType kind);

struct TSysAdminAction {
    int Number = 0;
    QString Caption;
    bool Visible = true;
};

// The menu's actions after the adjustments of the installation kind: a
// network client lacks the tidy, initialisation, legacy import and report-up
// entries and the network groups; a server lacks the network groups; the
// stand-alone and client kinds change their password instead of managing
// rights.
std::vector<TSysAdminAction> SysAdminActions(const TFunctionMenu &menu, TVersionType kind);

} // namespace maintenance

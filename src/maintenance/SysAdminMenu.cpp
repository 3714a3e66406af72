/*
 * Maps the function numbers of the system maintenance menu to commands and window captions, and
 * adjusts a loaded menu's actions for the installation kind. SysAdminCommand looks a number up in
 * a fixed table and otherwise asks OtherWindowCaption whether it names another window.
 * SysAdminActions turns each action of the menu into a number, caption and visibility flag,
 * keeping the menu's order.
 */
#include "maintenance/SysAdminMenu.h"

#include "manage/FunctionMenu.h"

#include <map>
#include <set>

namespace maintenance {

TSysAdminCommand SysAdminCommand(int number)
{
    // Both 2461 and 24101 map to ReportUp; any number missing here falls to the caption lookup
    // below.
    static const std::map<int, TSysAdminCommand> commands = {
        {2422, TSysAdminCommand::QuickTidy},
        {2423, TSysAdminCommand::Close},
        {2424, TSysAdminCommand::Initialise},
        {2426, TSysAdminCommand::FullTidy},
        {2441, TSysAdminCommand::Backup},
        {2442, TSysAdminCommand::Restore},
        {2481, TSysAdminCommand::Help},
        {2482, TSysAdminCommand::Support},
        {2485, TSysAdminCommand::About},
        {2454, TSysAdminCommand::StructureSend},
        {2455, TSysAdminCommand::StructureReceive},
        {2461, TSysAdminCommand::ReportUp},
        {24101, TSysAdminCommand::ReportUp},
        {2462, TSysAdminCommand::ReturnInfo},
        {2463, TSysAdminCommand::Receive},
        {24102, TSysAdminCommand::ReceiveBackup},
        {24134, TSysAdminCommand::ReceivedList},
    };
    const auto found = commands.find(number);
    if (found != commands.end())
        return found->second;
    // The stand-alone kind is used only to learn whether a caption exists. 2471 has a caption in
    // every kind, so it is always OtherWindow; a number with no caption is None.
    return OtherWindowCaption(number, TVersionType::vtSingle).isEmpty() ? TSysAdminCommand::None
                                                                        : TSysAdminCommand::OtherWindow;
}

QString OtherWindowCaption(int number, TVersionType kind)
{
    static const std::map<int, const char *> captions = {
        {243, "设定指标"},
        {2427, "接收《Tessaly2005》信息"},
        {2451, "代码维护"},
        {2452, "信息集引用维护"},
        {2453, "信息集维护"},
        {2491, "设计报表模板"},
        {2492, "编辑子表"},
        {2494, "设计分析表模板"},
        {24131, "数据发送"},
        {24132, "报表连接"},
        {24135, "数据接收端口设置"},
    };
    // 2471 is not in the table because its caption depends on the kind: network server and area
    // get the rights caption, every other kind the password one.
    if (number == 2471)
        return kind == TVersionType::vtNetWorkServer || kind == TVersionType::vtArea ? QStringLiteral("权限管理")
                                                                                     : QStringLiteral("修改密码");
    const auto found = captions.find(number);
    return found == captions.end() ? QString() : QString::fromUtf8(found->second);
}

std::vector<TSysAdminAction> SysAdminActions(const TFunctionMenu &menu, TVersionType kind)
{
    // Hidden actions are still returned, with Visible false, so the caller gets one entry for each
    // action of the menu.
    static const std::set<int> hiddenOnServer = {241, 2410};
    static const std::set<int> hiddenOnClient = {241, 244, 245, 2422, 2424, 2426, 2427, 2461};
    std::vector<TSysAdminAction> actions;
    for (const TFunctionItem *item : menu.Actions()) {
        TSysAdminAction action{item->Id, item->Caption, true};
        if (kind == TVersionType::vtNetWorkServer && hiddenOnServer.count(item->Id))
            action.Visible = false;
        if (kind == TVersionType::vtNetWorkClient && hiddenOnClient.count(item->Id))
            action.Visible = false;
        // The password caption carries a leading space, like the captions the function menu
        // builds. Unlike OtherWindowCaption, only the stand-alone and client kinds get it here;
        // other kinds keep the table's caption.
        if (item->Id == 2471 && (kind == TVersionType::vtSingle || kind == TVersionType::vtNetWorkClient))
            action.Caption = QStringLiteral(" 修改密码");
        actions.push_back(action);
    }
    return actions;
}

} // namespace maintenance

/*
 * Runs a login attempt through the UI service rather than exceptions: prepare makes the working
 * folders and picks the starting name, and login offers the daily backup, checks the user over the
 * data module's party connection, then loads the run structure and sets the current user. Every
 * failure shows a message and ends in the fallback name or an Outcome value. The backup is offered
 * before the credential check, so a dump can happen even when the check then fails.
 */
#include "app/Login.h"

#include "app/AutoBackup.h"
#include "app/DataModule.h"
#include "app/UserCheck.h"
#include "exchange/DatabaseDump.h"
#include "platform/IniFile.h"
#include "platform/UiService.h"

#include <QDir>

namespace {
const QString kUserName = QStringLiteral("UserName");
const QString kNoIniFile = QStringLiteral("没有找到ini文件！");
} // namespace

TLogin::TLogin(TDMComPty &dataModule, IUiService &ui, TSystemInfo &info, TRunStructure &structure, const QDate &today)
    : m_dataModule(dataModule), m_ui(ui), m_info(info), m_structure(structure), m_today(today)
{
}

QString TLogin::programFolder() const { return m_dataModule.programFolder(); }

QString TLogin::prepare()
{
    // The folders are made before the kind check, so every kind gets them.
    AutoBackup(programFolder()).prepareFolders();
    const QString fallback = QStringLiteral("admin");
    if (kind() != TVersionType::vtNetWorkServer)
        return fallback;
    IniFile ini(QDir(programFolder()).filePath(QLatin1String(TConfiguration::FileName)));
    // A missing or unreadable ini file is reported but never stops the login; "admin" is used
    // instead.
    if (!ini.exists()) {
        m_ui.information(kNoIniFile);
        return fallback;
    }
    try {
        ini.load();
        return ini.value(QLatin1String(TConfiguration::Section), kUserName, fallback);
    } catch (const std::exception &) {
        m_ui.information(QStringLiteral("读取ini文件失败！"));
        return fallback;
    }
}

TLogin::Outcome TLogin::login(const QString &userLog, const QString &password)
{
    if (userLog.trimmed().isEmpty()) {
        m_ui.information(QStringLiteral("请输入用户名！"));
        return Outcome::NoLoginName;
    }
    if (kind() != TVersionType::vtNetWorkClient)
        offerBackup();
    try {
        // Cleared first, so a failed or throwing check never leaves an earlier user in place.
        m_info.CurrentUser = {};
        const std::optional<TUser> user = CheckUser(*m_dataModule.ADOConParty, userLog, password);
        if (!user) {
            m_ui.information(QStringLiteral("输入的登录名和密码不正确，请重新输入！"));
            return Outcome::WrongCredentials;
        }
        if (user->hasNoOrganisation()) {
            m_ui.information(QStringLiteral("对应的机构已经不存在，不能进入系统！"));
            return Outcome::NoOrganisation;
        }
        // If loading the structure throws, CurrentUser stays empty and the outcome is Failed.
        m_structure.load(*m_dataModule.ADOConParty);
        m_info.CurrentUser = *user;
    } catch (const db::Error &error) {
        m_ui.information(error.message());
        return Outcome::Failed;
    }
    // This runs outside the try, so a write failure is shown but the outcome stays LoggedIn. It
    // runs for every kind, though only prepare on a network server reads the name back.
    rememberLoginName(userLog);
    return Outcome::LoggedIn;
}

// Asked once a day; a declined day leaves a marker, a failed dump leaves no
// file, so the question comes again at the next login.
void TLogin::offerBackup()
{
    const AutoBackup backup(programFolder(), m_today);
    if (!backup.shouldAsk())
        return;
    if (!m_ui.askYesNo(QStringLiteral("是否进行自动备份？"))) {
        backup.decline();
        return;
    }
    try {
        // The configuration read is inside the try too, so a bad configuration, like a failed
        // dump, shows the message and the login goes on.
        backup.run(DatabaseDump(TConfiguration::read(programFolder(), TConfiguration::Program::Main)));
    } catch (const std::exception &) {
        m_ui.information(QStringLiteral("今天第一次进入本系统时备份数据库失败，系统继续运行！"));
    }
}

void TLogin::rememberLoginName(const QString &userLog)
{
    // The name is written only into an existing file; a missing one is reported instead.
    if (!QDir(programFolder()).exists(QLatin1String(TConfiguration::FileName))) {
        m_ui.information(kNoIniFile);
        return;
    }
    try {
        TConfiguration::writeKey(programFolder(), kUserName, userLog);
    } catch (const std::exception &) {
        m_ui.information(QStringLiteral("写入ini文件失败！"));
    }
}

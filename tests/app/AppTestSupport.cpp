/*
 * Helpers for the app tests that build an installation folder and drive the program's windows.
 * TestInstallation writes configuration keys into its folder, with the port taken from the shared
 * TestCluster and the password and version type scrambled, then links the FlashForm tree into it.
 * configuration() and removeIni() read or delete that file afterwards. The free functions insert a
 * D01 row, click a widget, fill and submit the login window, and save a screenshot of a window.
 */
#include "app/AppTestSupport.h"

#include "app/Scrambler.h"
#include "support/TestCluster.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>

namespace {

QString sourceFlashForm()
{
    // Resolved from __FILE__, so the path is fixed at compile time and points two levels above
    // this source file's folder.
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../FlashForm"));
}

} // namespace

TestInstallation::TestInstallation(const QString &database, TVersionType kind, const QString &server)
{
    const std::vector<std::pair<const char *, QString>> keys = {
        {"ServerName", server},
        {"PORT", QString::number(TestCluster::instance().port())},
        {"Database", database},
        {"LogId", QStringLiteral("SYSTEM")},
        {"LogPassword", scrambler::scramble(QStringLiteral("TOLVERN"))},
        {"VersionType", scrambler::scramble(versionTypeName(kind))},
    };
    for (const auto &[key, value] : keys)
        TConfiguration::writeKey(path(), QLatin1String(key), value);
    // Linked rather than copied, so the folder shares the source tree's FlashForm files.
    QFile::link(QDir(sourceFlashForm()).canonicalPath(), QDir(path()).filePath(QStringLiteral("FlashForm")));
}

TConfiguration TestInstallation::configuration() const
{
    return TConfiguration::read(path(), TConfiguration::Program::Main);
}

void TestInstallation::removeIni() const
{
    // Only the configuration file is removed, so a later read sees the folder without its
    // settings.
    QFile::remove(QDir(path()).filePath(QLatin1String(TConfiguration::FileName)));
}

void insertOrganisation(db::Connection &connection, const QString &code, const QString &name, const QString &parent)
{
    db::Query(connection, QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES (:CODE, :NAME, :PARENT)"))
        .bind({{QStringLiteral("CODE"), code}, {QStringLiteral("NAME"), name}, {QStringLiteral("PARENT"), parent}})
        .exec();
}

void click(QWidget *widget)
{
    // ASSERT_NE in a void function returns early on a null widget, so no event is sent.
    ASSERT_NE(widget, nullptr);
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers both events synchronously, press before release, as a real click would.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

int submitLogin(QObject &window, const QString &userLog, const QString &password)
{
    if (auto *user = childNamed<QLineEdit>(window, QStringLiteral("LEdtUserID")))
        user->setText(userLog);
    if (auto *edit = childNamed<QLineEdit>(window, QStringLiteral("LEdtPass")))
        edit->setText(password);
    // The login is submitted by clicking the label, not by pressing a button.
    click(childNamed(window, QStringLiteral("LblLogin")));
    // Read right after the click, so the click's handlers must already have closed the dialog for
    // the result to count.
    return qobject_cast<QDialog *>(&window)->result();
}

void saveScreenshot(QObject &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    auto *widget = qobject_cast<QWidget *>(&window);
    if (folder.isEmpty() || !widget)
        return;
    // Pending layout and paint events run first, so the grab shows the finished window.
    QApplication::processEvents();
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

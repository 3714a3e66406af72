/*
 * Helpers for the start-up, login and shell tests. They add organisation rows through bound
 * parameters, click a widget with a synthetic press and release, fill in and submit the login
 * window, and save window pictures. Pictures are saved only when TESSALY_SCREENSHOTS names a
 * folder.
 */
#include "support/AppTestSupport.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>

void insertOrganisation(db::Connection &connection, const QString &code, const QString &name, const QString &parent)
{
    // Code, name and parent go to D0107, D0101 and D0127 as bound values, not pasted into the SQL.
    db::Query(connection, QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES (:CODE, :NAME, :PARENT)"))
        .bind({{QStringLiteral("CODE"), code}, {QStringLiteral("NAME"), name}, {QStringLiteral("PARENT"), parent}})
        .exec();
}

void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The release reports no buttons held, as after a real click; the press reports the left
    // button.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

int submitLogin(QObject &window, const QString &userLog, const QString &password)
{
    if (auto *user = &child<QLineEdit>(window, QStringLiteral("LEdtUserID")))
        user->setText(userLog);
    if (auto *edit = &child<QLineEdit>(window, QStringLiteral("LEdtPass")))
        edit->setText(password);
    click(&child(window, QStringLiteral("LblLogin")));
    // The window must be a QDialog; its result after the login click is returned.
    return qobject_cast<QDialog *>(&window)->result();
}

void saveScreenshot(QObject &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    auto *widget = qobject_cast<QWidget *>(&window);
    // When the variable is unset or the window is not a widget, nothing is saved and no check is
    // made.
    if (folder.isEmpty() || !widget)
        return;
    // Pending events are handled first so the grab shows the window as laid out and painted.
    QApplication::processEvents();
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

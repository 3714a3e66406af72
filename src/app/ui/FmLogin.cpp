/*
 * Builds the login dialog by absolute geometry over a background drawn in paintEvent. The
 * installation's picture, when there is one, sits in a full-size label at the back. The two button
 * labels are ClickLabel instances that call tryLogin and reject, and Enter in the password edit
 * also calls tryLogin. tryLogin hands both edits to TLogin and either accepts or clears edits
 * according to the outcome.
 */
#include "app/ui/FmLogin.h"

#include "app/Login.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <functional>

namespace {

// A label that acts as a button, as the login picture's design wants.
class ClickLabel : public QLabel {
public:
    ClickLabel(const QString &text, QWidget *parent, std::function<void()> clicked)
        : QLabel(text, parent), m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Fires only on a left-button release still inside the label, so pressing and then
        // dragging off the label cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

// The picture of the kind, when the installation has one.
QString pictureOf(const QString &programFolder, TVersionType kind)
{
    // The stand-alone and network server kinds have their own pictures; every other kind uses
    // Login.jpg. All of them lie in the program folder's ICON directory.
    const char *name = kind == TVersionType::vtSingle          ? "vtSingle.jpg"
                       : kind == TVersionType::vtNetWorkServer ? "vtNetWork.jpg"
                                                               : "Login.jpg";
    return QDir(programFolder).filePath(QStringLiteral("ICON/") + QLatin1String(name));
}

// A right-aligned caption at fixed geometry to the left of its edit.
QLabel *caption(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TFmLogin::TFmLogin(TLogin &login, QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint), m_login(login)
{
    setObjectName(QStringLiteral("FmLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    setFixedSize(625, 333);
    setStyleSheet(QStringLiteral(
        "QLabel { color: #5a1010; font-size: 15px; }"
        "QLineEdit { font-size: 15px; padding: 2px 6px; border: 1px solid #b08a5a; border-radius: 3px;"
        " background: #fffdf7; }"
        "QLabel#LblLogin, QLabel#LblExit { color: white; font-size: 16px; font-weight: bold; border-radius: 4px; }"
        "QLabel#LblLogin { background: #b3191c; } QLabel#LblExit { background: #8c7b6b; }"));

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    // Covers the whole fixed 625 × 333 area; being transparent to the mouse lets clicks reach the
    // edits and buttons above it.
    m_image->setGeometry(rect());
    m_image->setScaledContents(true);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);

    QLabel *userCaption = caption(QStringLiteral("用户名："), this, {140, 182, 86, 30});
    // Starts as admin until prepare supplies the name further down.
    m_userId = new QLineEdit(QStringLiteral("admin"), this);
    m_userId->setObjectName(QStringLiteral("LEdtUserID"));
    m_userId->setGeometry(230, 182, 220, 30);

    QLabel *passwordCaption = caption(QStringLiteral("密  码："), this, {140, 224, 86, 30});
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("LEdtPass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(230, 224, 220, 30);

    auto *loginButton = new ClickLabel(QStringLiteral("登  录"), this, [this] { tryLogin(); });
    loginButton->setObjectName(QStringLiteral("LblLogin"));
    loginButton->setGeometry(205, 276, 110, 34);
    auto *exitButton = new ClickLabel(QStringLiteral("退  出"), this, [this] { reject(); });
    exitButton->setObjectName(QStringLiteral("LblExit"));
    exitButton->setGeometry(365, 276, 110, 34);

    const QString picture = pictureOf(m_login.programFolder(), m_login.kind());
    // Without the picture file the label stays empty and only the painted background shows.
    if (QFile::exists(picture))
        m_image->setPixmap(QPixmap(picture));
    // Sent to the bottom of its siblings, so captions, edits and buttons draw over the picture.
    m_image->lower();

    // With no name asked, the password edit moves to start at the login button's x and grows by 50
    // pixels, and its caption moves to stay 4 pixels to its left. For example, with the button at
    // x 205 the edit starts at 205 and the caption at 205 − 86 − 4 = 115.
    if (!m_login.asksLoginName()) {
        m_userId->hide();
        userCaption->hide();
        m_password->setGeometry(loginButton->x(), m_password->y(), m_password->width() + 50, m_password->height());
        passwordCaption->move(loginButton->x() - passwordCaption->width() - 4, passwordCaption->y());
    }
    // prepare's text replaces admin, even when the name edit is hidden.
    m_userId->setText(m_login.prepare());
    connect(m_password, &QLineEdit::returnPressed, this, &TFmLogin::tryLogin);
    // Focus starts in the password, since the name is prefilled.
    m_password->setFocus();
}

// The designed background, under the installation's picture when there is one.
void TFmLogin::paintEvent(QPaintEvent *)
{
    // Paints a red gradient over the top 150 pixels, a cream body below it and a 4-pixel gold rule
    // at the band's edge, then centres the title and subtitle on the band.
    QPainter painter(this);
    QLinearGradient band(0, 0, 0, 150);
    band.setColorAt(0, QColor(0xc4, 0x1e, 0x22));
    band.setColorAt(1, QColor(0x8e, 0x10, 0x14));
    painter.fillRect(0, 0, width(), 150, band);
    painter.fillRect(0, 150, width(), height() - 150, QColor(0xf7, 0xf0, 0xe1));
    painter.fillRect(0, 150, width(), 4, QColor(0xe0, 0xb0, 0x4c));

    painter.setPen(QColor(0xff, 0xe9, 0xa8));
    QFont title = font();
    title.setPixelSize(34);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 30, width(), 50), Qt::AlignCenter, QStringLiteral("党员信息管理系统"));
    QFont subtitle = font();
    subtitle.setPixelSize(16);
    painter.setFont(subtitle);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 90, width(), 30), Qt::AlignCenter, QStringLiteral("Tessaly2005 · 系统登录"));
}

void TFmLogin::tryLogin()
{
    // The wait cursor covers only the login call and is restored before any outcome is handled.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TLogin::Outcome outcome = m_login.login(m_userId->text(), m_password->text());
    QApplication::restoreOverrideCursor();
    switch (outcome) {
    case TLogin::Outcome::LoggedIn:
        accept();
        break;
    // Keeps the name for another try and clears only the password.
    case TLogin::Outcome::WrongCredentials:
        m_password->clear();
        break;
    // Both edits are cleared and the name gets focus, so the user starts over.
    case TLogin::Outcome::NoOrganisation:
        m_userId->clear();
        m_password->clear();
        m_userId->setFocus();
        break;
    // These outcomes leave the edits as they are.
    case TLogin::Outcome::NoLoginName:
    case TLogin::Outcome::Failed:
        break;
    }
}

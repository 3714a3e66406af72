/*
 * Runs the update window. The first page shows the package picture and remarks, the installation
 * folder and whether the updater can connect. The second page shows progress, the current line and
 * the log. Upgrade is enabled only while connected, and choosing another folder reconnects to test
 * it. Pressing Upgrade reads the connection settings, switches pages, turns the button into Close
 * and runs a TThreadUpdate. Its log, step and done signals are queued back to this window, and its
 * ask signal blocks the worker until the user answers. While it runs, m_running turns Escape and
 * closing into a message.
 */
#include "updater/ui/FmUpdate.h"

#include "platform/UiService.h"
#include "updater/ThreadUpdate.h"
#include "updater/UpdateError.h"
#include "updater/UpdaterConnection.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace updater {

namespace {

// Scales the picture to 96 pixels high. A missing or unreadable file hides the label, so it takes
// no room in the layout.
QLabel *picture(const QString &objectName, const QString &file, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    const QPixmap pixmap(file);
    if (!pixmap.isNull())
        label->setPixmap(pixmap.scaledToHeight(96, Qt::SmoothTransformation));
    else
        label->hide();
    return label;
}

} // namespace

TfmUpdate::TfmUpdate(const TUpdaterStart &start, bool connected, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_start(start), m_ui(ui)
{
    setObjectName(QStringLiteral("TfmUpdate"));
    setWindowTitle(start.Description.ExeTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    const QDir exe(start.Folders.ExeDir);
    // With no Ico the default icon stays; otherwise the file is taken relative to the updater's
    // folder.
    if (!start.Description.Ico.isEmpty())
        setWindowIcon(QIcon(exe.filePath(start.Description.Ico)));
    resize(560, 420);

    m_pages = new QStackedWidget(this);
    auto *prepare = new QWidget(m_pages);
    prepare->setObjectName(QStringLiteral("Prepare"));
    auto *update = new QWidget(m_pages);
    update->setObjectName(QStringLiteral("Update"));
    m_pages->addWidget(prepare);
    m_pages->addWidget(update);
    buildPrepare(prepare);
    buildUpdate(update);

    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_upgrade = new QPushButton(QStringLiteral("升级(&U)"), this);
    m_upgrade->setObjectName(QStringLiteral("RzBitBtn1"));
    m_upgrade->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    // The same button starts the update on the first page and closes the window on the second.
    connect(m_upgrade, &QPushButton::clicked, this, &TfmUpdate::upgradeOrClose);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // m_dir exists only after buildPrepare, and setConnected needs m_upgrade, so these steps come
    // after both pages and the buttons are built.
    m_dir->setText(QDir::toNativeSeparators(start.Folders.InstallDir));
    // A failed connection at start uses incompleteNote; a failed one for a folder chosen later
    // uses notConnectedNote.
    setConnected(connected, connected ? connectedNote() : incompleteNote());
}

TfmUpdate::~TfmUpdate()
{
    // Waits for a running worker, which was created with this window as parent, so the thread is
    // not destroyed while it runs.
    if (m_worker)
        m_worker->wait();
}

void TfmUpdate::buildPrepare(QWidget *page)
{
    const QDir exe(m_start.Folders.ExeDir);
    auto *headline = new QLabel(m_start.Description.Remarks, page);
    headline->setObjectName(QStringLiteral("lbl1"));
    headline->setWordWrap(true);
    QFont font = headline->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    headline->setFont(font);
    m_connect = new QLabel(page);
    m_connect->setObjectName(QStringLiteral("lblConnect"));
    m_connect->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_connect->setWordWrap(true);
    auto *group = new QGroupBox(QStringLiteral("升级程序将升级以下文件夹"), page);
    m_dir = new QLineEdit(group);
    m_dir->setObjectName(QStringLiteral("edtDir"));
    m_dir->setReadOnly(true);
    auto *pick = new QToolButton(group);
    pick->setObjectName(QStringLiteral("btnDir"));
    pick->setText(QStringLiteral("..."));
    connect(pick, &QToolButton::clicked, this, &TfmUpdate::chooseFolder);
    auto *row = new QHBoxLayout(group);
    row->addWidget(m_dir);
    row->addWidget(pick);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(picture(QStringLiteral("img1"), exe.filePath(m_start.Description.Bmp), page));
    layout->addWidget(headline);
    layout->addStretch();
    layout->addWidget(m_connect);
    layout->addWidget(group);
}

void TfmUpdate::buildUpdate(QWidget *page)
{
    const QDir exe(m_start.Folders.ExeDir);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(QStringLiteral("proBar"));
    // The range is at least 0 to 1, since 0 to 0 would show a busy indicator; each step signal
    // adds one.
    m_progress->setRange(0, std::max(1, m_start.Description.ProgressTotal()));
    m_progress->setValue(0);
    m_info = new QLabel(page);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_log = new QPlainTextEdit(page);
    m_log->setObjectName(QStringLiteral("mmoInfo"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log lies under a cover until the user asks for the details.
    m_shadow = new QWidget(page);
    m_shadow->setObjectName(QStringLiteral("pnlShadow"));
    m_shadow->setAutoFillBackground(true);
    auto *details = new QPushButton(QStringLiteral("详情(&I)"), m_shadow);
    details->setObjectName(QStringLiteral("btnHindShadow"));
    // Details hides the cover, and nothing shows it again.
    connect(details, &QPushButton::clicked, m_shadow, &QWidget::hide);
    auto *coverLayout = new QVBoxLayout(m_shadow);
    coverLayout->addStretch();
    coverLayout->addWidget(details, 0, Qt::AlignCenter);
    coverLayout->addStretch();
    auto *stack = new QStackedLayout;
    // StackAll shows every widget at once, so the cover lies over the log instead of replacing it.
    // The cover was added first, which makes it current and keeps it on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(m_shadow);
    stack->addWidget(m_log);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(picture(QStringLiteral("img2"), exe.filePath(m_start.Description.Bmp), page));
    layout->addWidget(m_progress);
    layout->addWidget(m_info);
    layout->addLayout(stack, 1);
}

void TfmUpdate::setConnected(bool connected, const QString &note)
{
    m_connect->setText(note);
    m_connect->setStyleSheet(connected ? QStringLiteral("color: blue") : QStringLiteral("color: red"));
    // Upgrade can be pressed only with a working connection.
    m_upgrade->setEnabled(connected);
}

void TfmUpdate::chooseFolder()
{
    const auto chosen = m_ui.chooseFolder(QStringLiteral("请选择软件安装文件夹"), m_start.Folders.InstallDir);
    if (!chosen)
        return;
    const QString folder = WithoutTrailingSeparator(*chosen);
    m_dir->setText(QDir::toNativeSeparators(folder));
    m_start.Folders.InstallDir = folder;
    // The connection only tests the folder and is closed when the unique_ptr is destroyed. Opening
    // it may start the local server and wait up to about 7 seconds on this thread.
    const bool connected = ConnectUpdater(folder) != nullptr;
    setConnected(connected, connected ? connectedNote() : notConnectedNote());
}

void TfmUpdate::upgradeOrClose()
{
    // Index 0 is the prepare page.
    if (m_pages->currentIndex() == 0)
        startUpdate();
    else
        close();
}

void TfmUpdate::startUpdate()
{
    db::ConnectionSettings settings;
    try {
        // Reading the settings here reports a missing configuration before the page changes; the
        // worker opens its own connection from them.
        settings = UpdaterSettings(m_start.Folders.InstallDir);
    } catch (const std::exception &e) {
        // A TAppError supplies its own message; any other exception shows its what() text.
        const auto *app = dynamic_cast<const svc::TAppError *>(&e);
        m_ui.warning(app ? app->message() : QString::fromUtf8(e.what()));
        return;
    }
    m_pages->setCurrentIndex(1);
    // Cancel and Close stay disabled until done arrives.
    m_cancel->setEnabled(false);
    m_upgrade->setText(QStringLiteral("关闭(&X)"));
    m_upgrade->setEnabled(false);
    // Draws the new page at once, before the worker starts.
    repaint();

    m_worker = new TThreadUpdate(m_start.Description, m_start.Folders, settings, this);
    // Queued connections run the handlers on the window's thread, where the widgets live.
    connect(m_worker, &TThreadUpdate::log, this, &TfmUpdate::log, Qt::QueuedConnection);
    connect(
        m_worker, &TThreadUpdate::step, this, [this] { m_progress->setValue(m_progress->value() + 1); },
        Qt::QueuedConnection);
    // The blocking connection holds the worker until the dialog is answered, so the worker can
    // read retry right after emitting.
    connect(
        m_worker, &TThreadUpdate::ask, this,
        [this](const QString &text, bool *retry) {
            *retry =
                m_ui.message(IUiService::caption(), text, IUiService::Buttons::RetryCancel, IUiService::Icon::Warning)
                == IUiService::Answer::Retry;
        },
        Qt::BlockingQueuedConnection);
    connect(
        m_worker, &TThreadUpdate::done, this,
        [this](int failures) {
            m_failures = failures;
            m_running = false;
            m_upgrade->setEnabled(true);
        },
        Qt::QueuedConnection);
    // Set before the thread starts, so a close that comes before any signal is still refused.
    m_running = true;
    m_worker->start();
}

void TfmUpdate::log(const QString &text, bool replaceLast)
{
    m_info->setText(text);
    // replaceLast overwrites the last log line in place; on an empty log the text is appended
    // instead.
    if (replaceLast && !m_log->document()->isEmpty()) {
        QTextCursor cursor(m_log->document()->lastBlock());
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    } else {
        m_log->appendPlainText(text);
    }
}

// Shared by reject, which Escape reaches, and closeEvent, which the title-bar button and close()
// reach.
bool TfmUpdate::refuseWhileRunning()
{
    if (!m_running)
        return false;
    m_ui.message(IUiService::caption(), runningMessage(), IUiService::Buttons::Ok, IUiService::Icon::Information);
    return true;
}

void TfmUpdate::reject()
{
    if (!refuseWhileRunning())
        QDialog::reject();
}

void TfmUpdate::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open while the update runs.
    if (refuseWhileRunning())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace updater

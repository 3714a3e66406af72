// The shared windows offscreen: the progress window, showing a form
// modally, and the help window.
#include "platform/HelpTopics.h"
#include "platform/ui/FmProgressBar.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/ModalForm.h"
#include "support/ScopedGuards.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace svc;

namespace {

TEST(FmProgressBar, ShowsItsTextAndGaugeCentredOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    // The owner is shown and given a fixed geometry so the centring check has a real rectangle to
    // compare with.
    TFmProgressBar progress(&owner, u"程序正在启动..."_s, 0, 150);
    // Children are found by their object names, LabInfo and Gauge1.
    auto *label = progress.findChild<QLabel *>(u"LabInfo"_s);
    auto *gauge = progress.findChild<QProgressBar *>(u"Gauge1"_s);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(gauge, nullptr);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(label->text(), u"程序正在启动..."_s);
    EXPECT_EQ(label->size(), QSize(369, 25));
    EXPECT_EQ(gauge->size(), QSize(369, 23));
    // Without the cancel flag the window has no button at all.
    EXPECT_EQ(progress.findChild<QPushButton *>(), nullptr);
    // The centres may differ by at most 2 pixels in Manhattan distance, which allows for rounding.
    EXPECT_LE((progress.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);

    progress.setText(u"正在检查数据，请稍候......"_s);
    progress.setRange(0, 9);
    progress.step(4);
    progress.paint();
    EXPECT_EQ(label->text(), u"正在检查数据，请稍候......"_s);
    EXPECT_EQ(gauge->maximum(), 9);
    EXPECT_EQ(progress.position(), 4);
    EXPECT_FALSE(progress.cancelled());
}

TEST(FmProgressBar, OffersCancelOnlyWhenTheCallerAllowsIt)
{
    // The fifth argument set to true adds the BtnCancel button.
    TFmProgressBar progress(nullptr, u"正在压缩..."_s, 0, 10, true);
    auto *cancel = progress.findChild<QPushButton *>(u"BtnCancel"_s);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(progress.cancelled());
    cancel->click();
    EXPECT_TRUE(progress.cancelled());
}

class ShowModalFormTest : public ::testing::Test {
protected:
    void SetUp() override { m_owner.show(); }

    std::unique_ptr<QWidget> NewForm()
    {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(u"TfrmForm"_s);
        // m_form is a QPointer, so it turns null once ShowModalForm deletes the form, which is how
        // the tests see the form freed.
        m_form = form.get();
        return form;
    }

    QWidget m_owner;
    QPointer<QWidget> m_form;
    ScriptedUi m_ui;
};

TEST_F(ShowModalFormTest, HidesTheOwnerOnlyWhenAskedAndFreesTheForm)
{
    for (const bool hideOwner : {true, false}) {
        // It starts at the opposite of the expected value, so a callback that never runs fails the
        // check.
        bool ownerVisible = !hideOwner;
        // The callback runs while the form is shown. It records whether the owner is visible at
        // that moment, and its 7 becomes ShowModalForm's result.
        m_ui.driveWindows([&](QObject &) {
            ownerVisible = m_owner.isVisible();
            return 7;
        });
        EXPECT_EQ(ShowModalForm(m_ui, &m_owner, NewForm(), hideOwner), 7);
        EXPECT_EQ(ownerVisible, !hideOwner) << "hide owner " << hideOwner;
        EXPECT_TRUE(m_owner.isVisible());
        EXPECT_TRUE(m_form.isNull());
    }
    // The UI records the form's object name each time a form is shown, once per loop pass.
    EXPECT_EQ(m_ui.windows(), (QStringList{u"TfrmForm"_s, u"TfrmForm"_s}));
}

TEST_F(ShowModalFormTest, AnErrorInTheFormStillShowsTheOwnerAndFreesTheForm)
{
    // The callback throws while the form is shown; ShowModalForm must still show the owner again
    // and delete the form before the error reaches the caller.
    m_ui.driveWindows([](QObject &) -> int { throw std::runtime_error("failed"); });
    EXPECT_THROW(ShowModalForm(m_ui, &m_owner, NewForm(), true), std::runtime_error);
    EXPECT_TRUE(m_owner.isVisible());
    EXPECT_TRUE(m_form.isNull());
}

// The help pages of the source tree stand for an installation's.
QString SourceTree()
{
    return QStringLiteral(TESSALY_SOURCE_DIR);
}

TEST(HelpWindow, OpensEachTopicsPage)
{
    const struct {
        THelpTopic topic;
        QString title;
    } cases[] = {
        {THelpTopic::Organisations, u"组织管理"_s},
        {THelpTopic::Members, u"党员管理"_s},
        {THelpTopic::Applicants, u"申请人管理"_s},
        {THelpTopic::ReportDesigner, u"报表设计"_s},
        {THelpTopic::SystemMaintenance, u"系统维护"_s},
    };
    ScriptedUi ui;
    // The help window is one per process: no later test may find it open.
    const ScopeExit closeHelp([] {
        CloseHelp();
        // Delivering deferred deletions lets a window scheduled with deleteLater be destroyed now,
        // not at some later event loop pass.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    for (const auto &c : cases) {
        ASSERT_TRUE(OpenHelpTopic(ui, SourceTree(), c.topic)) << c.title.toStdString();
        THelpWindow *window = THelpWindow::current();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->documentTitle(), c.title);
        EXPECT_TRUE(window->toPlainText().contains(c.title));
    }
    // An existing page opens without any message to the user.
    EXPECT_TRUE(ui.messages().isEmpty());
    CloseHelp();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After closing and delivering deferred deletions, no help window is left.
    EXPECT_EQ(THelpWindow::current(), nullptr);
}

TEST(HelpWindow, AMissingPageGivesTheSystemsMessage)
{
    QTemporaryDir installation;
    ScriptedUi ui;
    // An empty folder has no help pages, so opening fails with exactly one message and no window.
    EXPECT_FALSE(OpenHelpTopic(ui, installation.path(), THelpTopic::Members));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().first().caption, u"提示"_s);
    EXPECT_EQ(ui.messages().first().text, u"文件不存在或被破坏，请和服务商联系！"_s);
    EXPECT_EQ(THelpWindow::current(), nullptr);
}

} // namespace

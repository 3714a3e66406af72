// A dialog hidden for a while during its modal run: shown again, its run
// goes on until it ends; finished while hidden, its run ends at once without
// showing it (QDialog's own hide ended the run too early, its accept on a
// hidden dialog never).
#include "platform/ui/DialogVisibility.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(DialogVisibilityTest, AHiddenDialogsRunGoesOnUntilItEnds)
{
    enum class Way { ShownAgain, FinishedHidden };
    for (const Way way : {Way::ShownAgain, Way::FinishedHidden}) {
        SCOPED_TRACE(way == Way::ShownAgain ? "shown again" : "finished while hidden");
        QDialog dialog;
        bool runningWhenShownAgain = false;
        bool shownWhileFinishing = false;
        QTimer::singleShot(0, &dialog, [&] {
            {
                std::optional<THiddenDialog> hidden(std::in_place, dialog);
                if (way == Way::FinishedHidden) {
                    QObject::connect(&dialog, &QDialog::finished, &dialog, [&] {
                        shownWhileFinishing = dialog.isVisible() && !dialog.testAttribute(Qt::WA_DontShowOnScreen);
                    });
                    hidden->Finish(QDialog::Accepted);
                }
            }
            if (way == Way::ShownAgain) {
                EXPECT_TRUE(dialog.isVisible());
                QTimer::singleShot(0, &dialog, [&] {
                    runningWhenShownAgain = true;
                    dialog.accept();
                });
            }
        });
        // A run that does not end fails here instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&] {
            ADD_FAILURE() << "the run did not end";
            dialog.show();
            dialog.reject();
        });
        watchdog.start(10000);
        const int result = dialog.exec();
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(runningWhenShownAgain, way == Way::ShownAgain);
        EXPECT_FALSE(shownWhileFinishing);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.testAttribute(Qt::WA_DontShowOnScreen));
    }
}

} // namespace

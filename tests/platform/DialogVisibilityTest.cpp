// A dialog hidden for a while during its modal run is still running when
// it is shown again; QDialog's own hide ends the run (what the helper is
// for).
#include "platform/ui/DialogVisibility.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(DialogVisibilityTest, AHiddenDialogsRunGoesOnUntilItEnds)
{
    for (const bool helper : {true, false}) {
        SCOPED_TRACE(helper ? "HideForAWhile" : "QDialog::hide");
        QDialog dialog;
        bool runningWhenShownAgain = false;
        QTimer::singleShot(0, &dialog, [&] {
            helper ? HideForAWhile(dialog) : dialog.hide();
            dialog.show(); // back from what it opened
            QTimer::singleShot(0, &dialog, [&] {
                runningWhenShownAgain = true;
                dialog.accept();
            });
        });
        const int result = dialog.exec();
        EXPECT_EQ(runningWhenShownAgain, helper);
        EXPECT_EQ(result, helper ? QDialog::Accepted : QDialog::Rejected);
    }
}

} // namespace

// The last guard of event dispatch: whatever a handler lets escape is shown
// through the UI service, and the events after it are still delivered.
#include "platform/Database.h"
#include "platform/ui/GuardedApplication.h"
#include "support/ScriptedUi.h"

#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(GuardedApplicationTest, WhatEscapesAHandlerIsShownAndTheProgramGoesOn)
{
    auto *application = dynamic_cast<TGuardedApplication *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr) << "the test programs run under the programs' guard";
    struct Case {
        const char *name;
        std::function<void()> handler;
        QString shown;
    };
    const Case cases[] = {
        {"database", [] { throw db::Error(QStringLiteral("关系 \"x\" 不存在"), QStringLiteral("42P01")); },
            QStringLiteral("关系 \"x\" 不存在")},
        {"unforeseen", [] { throw std::out_of_range("vector index"); },
            QStringLiteral("程序出现意外错误：vector index")},
        {"not an exception", [] { throw 42; }, QStringLiteral("程序出现意外错误。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUi ui;
        IUiService *before = application->SetUi(&ui);
        int later = 0;
        QTimer::singleShot(0, c.handler);
        QTimer::singleShot(0, [&later] { ++later; });
        for (int i = 0; i < 10 && later == 0; ++i)
            QCoreApplication::processEvents();
        application->SetUi(before);
        EXPECT_EQ(ui.texts(), QStringList{c.shown});
        EXPECT_EQ(later, 1) << "the next event was delivered";
    }
}

// Qt's own dialogs speak the program's language: the file chooser and the
// edit menu of a text box are translated, not left in English.
TEST(GuardedApplicationTest, QtsOwnTextsAreChinese)
{
    for (const auto &[context, text] : {std::pair{"QFileDialog", "Look in:"}, std::pair{"QWidgetTextControl", "&Copy"},
             std::pair{"QLineEdit", "Select All"}}) {
        const QString shown = QCoreApplication::translate(context, text);
        EXPECT_NE(shown, QLatin1String(text)) << context;
        EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](QChar c) {
            return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
        })) << shown.toStdString();
    }
}

} // namespace

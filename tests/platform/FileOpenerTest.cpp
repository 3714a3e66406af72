// The open dialog reached through the UI service: a service with windows
// (here the scripted one) answers it, the console service has none.
#include "platform/FileOpener.h"
#include "platform/UiService.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

TEST(FileOpenerTest, AServiceWithWindowsAnswersAndTheConsoleOffersNothing)
{
    ScriptedUi scripted;
    scripted.chooseFile(svc::TChosenFile{QStringLiteral("/in/unit.rar"), 0});
    scripted.chooseFile(std::nullopt);
    const auto chosen = svc::OpenFile(scripted, QStringLiteral("信息接收"), QStringLiteral("/in"), {"rar (*.rar)"});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->FileName, QStringLiteral("/in/unit.rar"));
    EXPECT_FALSE(svc::OpenFile(scripted, QStringLiteral("信息接收"), QStringLiteral("/in"), {}).has_value());

    ConsoleUi console;
    EXPECT_FALSE(svc::OpenFile(console, QStringLiteral("信息接收"), QStringLiteral("/in"), {}).has_value());
}

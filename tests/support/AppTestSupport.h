// What the start-up, login and shell tests share: an installation folder
// whose statistics.ini points at the test's database, organisations, and
// playing the user in the program's windows.
#pragma once

#include "platform/Database.h"
#include "support/TestInstallation.h"

#include <QWidget>
#include <gtest/gtest.h>

void insertOrganisation(db::Connection &connection, const QString &code, const QString &name, const QString &parent);

// A left click as the mouse makes it: press and release in the middle.
void click(QWidget *widget);

// Types into the login window and clicks its login label; returns the
// window's result.
int submitLogin(QObject &window, const QString &userLog, const QString &password);

// Saves the window as <name>.png in $TESSALY_SCREENSHOTS when that is set.
void saveScreenshot(QObject &window, const QString &name);

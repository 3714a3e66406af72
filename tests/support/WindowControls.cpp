/*
 * Saves a grab of a window into the folder an environment variable names, doing nothing when that
 * variable is unset.
 */
#include "support/WindowControls.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

void keepWindowPicture(QWidget &window, const QString &file, const char *variable)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty())
        return;
    // Pending paint and layout events are handled first, so the grab shows the window's current
    // state.
    QApplication::processEvents();
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath(file))) << file.toStdString();
}

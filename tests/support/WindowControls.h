// What window tests do with a window: reach its controls by object name,
// press its buttons, keep its picture.
#pragma once

#include <QObject>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <stdexcept>

// The control of that object name; throws when the window has none, so the
// test stops at the missing control instead of crashing on it.
template <class T = QWidget>
T &child(QObject &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        throw std::runtime_error("no control " + name.toStdString());
    return *found;
}

inline void press(QObject &window, const QString &name) { child<QPushButton>(window, name).click(); }

// Saves the window's picture as file (with its suffix) in the folder the
// environment variable names, when it is set; nothing otherwise.
void keepWindowPicture(QWidget &window, const QString &file, const char *variable = "TESSALY_SCREENSHOTS");

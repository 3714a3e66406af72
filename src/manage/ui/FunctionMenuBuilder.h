// Turns a function menu into Qt actions and a menu bar. Every action is
// named "Action" + number and owned by the screen, which binds buttons to
// them by name and sends them all to one dispatcher that reads the number
// back from the name. Every menu entry is named "Menu" + number: a QMenu for
// an entry with a level below it, a separator, or an entry that follows its
// action (text, visibility, enabled state) and triggers it. Entries with a
// level below them never trigger their action.
#pragma once

#include <QList>
#include <functional>

class QAction;
class QMenuBar;
class QObject;
class TFunctionMenu;

// The number of a function action: its name without the first six
// characters ("Action"); 0 when the rest is no number.
int ActionNumber(const QObject *action);

class TFunctionMenuBuilder {
public:
    using Dispatcher = std::function<void(int number)>;

    // Removes the owner's "Action…" actions and everything in the menu bar.
    // Safe inside a handler of one of those actions: they are detached at
    // once and deleted later.
    static void Clear(QObject *owner, QMenuBar *menuBar);
    // Creates the actions as children of the owner, each carrying its
    // parent's number as data, and fills the menu bar. When a dispatcher is
    // given every action calls it with its number. Returns the actions in
    // build order. Call Clear first when rebuilding.
    static QList<QAction *> Build(const TFunctionMenu &menu, QObject *owner, QMenuBar *menuBar,
                                  const Dispatcher &dispatcher = {});
};

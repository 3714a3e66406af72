/*
 * Builds a screen's function actions and its menu bar from a function menu, and tears both down
 * again before a rebuild. Build first makes one named action per function and a number-to-action
 * table. It then walks the item tree so that every visible entry either follows one of those
 * actions or opens a submenu. The object names are the only link that Clear and ActionNumber use
 * later, so both prefixes must stay in step with them. Clear and then Build run in that order on
 * each rebuild.
 */
#include "manage/ui/FunctionMenuBuilder.h"

#include "manage/FunctionMenu.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace {

// Prefix of every function action's object name. ActionNumber strips exactly its length, six
// characters, so changing it changes every number read back.
const QString ActionPrefix = QStringLiteral("Action");
// Prefix of every top-level menu bar object: separators, submenus and plain entries alike. Clear
// finds what to discard by this prefix.
const QString MenuPrefix = QStringLiteral("Menu");

// Detached first so that a rebuild at once finds only the new objects by
// name; deleted later because the caller may be inside one of their
// handlers.
void Discard(QObject *object)
{
    // QWidget hides QObject::setParent with its own version, so a widget is detached through the
    // widget one.
    if (auto *widget = qobject_cast<QWidget *>(object))
        widget->setParent(nullptr);
    else
        object->setParent(nullptr);
    object->deleteLater();
}

// The entry shows what the screen makes of the action: hidden or
// re-captioned by installation kind, disabled while not applicable.
void Follow(QAction *entry, QAction *action)
{
    // Copies the caption, enabled state and visible state from the action. It runs once now and
    // again on each changed signal, with the entry as context so the connection ends when the
    // entry is destroyed.
    auto update = [entry, action] {
        entry->setText(action->text());
        entry->setEnabled(action->isEnabled());
        entry->setVisible(action->isVisible());
    };
    update();
    QObject::connect(action, &QAction::changed, entry, update);
}

// True when at least one child is menu-visible. A parent whose children are all hidden becomes a
// plain entry that triggers its own action.
bool HasEntries(const TFunctionItem &item)
{
    return std::any_of(item.Children.begin(), item.Children.end(),
                       [](const TFunctionItem &child) { return child.MenuVisible; });
}

void AddEntries(QWidget *container, const std::vector<TFunctionItem> &items, const QHash<int, QAction *> &actions)
{
    for (const TFunctionItem &item : items) {
        // A hidden item drops its whole subtree, since its children are never reached.
        if (!item.MenuVisible)
            continue;
        const QString name = MenuPrefix + QString::number(item.Id);
        if (item.Separator) {
            auto *separator = new QAction(container);
            separator->setObjectName(name);
            separator->setSeparator(true);
            container->addAction(separator);
            continue;
        }
        // Looked up by id in the table that Build made, so the entry and its action share one
        // number.
        QAction *action = actions.value(item.Id);
        if (HasEntries(item)) {
            // Opening a submenu must not run the parent's function.
            auto *menu = new QMenu(container);
            menu->setObjectName(name);
            Follow(menu->menuAction(), action);
            container->addAction(menu->menuAction());
            AddEntries(menu, item.Children, actions);
            continue;
        }
        auto *entry = new QAction(container);
        entry->setObjectName(name);
        Follow(entry, action);
        // The entry only forwards to the action, so the dispatcher connection made in Build fires
        // the same way from a menu entry as from the action itself.
        QObject::connect(entry, &QAction::triggered, action, &QAction::trigger);
        container->addAction(entry);
    }
}

} // namespace

int ActionNumber(const QObject *action)
{
    // For example, "Action23339" gives 23339. A null object gives 0.
    return action ? action->objectName().mid(ActionPrefix.size()).toInt() : 0;
}

void TFunctionMenuBuilder::Clear(QObject *owner, QMenuBar *menuBar)
{
    // Only direct children named with the action prefix are removed, so the owner's other actions
    // survive.
    const auto owned = owner->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    for (QAction *action : owned)
        if (action->objectName().startsWith(ActionPrefix))
            Discard(action);
    // Nested submenus and their entries are children of their parent QMenu, so discarding the
    // top-level ones takes them along.
    const auto entries = menuBar->actions();
    for (QAction *entry : entries)
        menuBar->removeAction(entry);
    const auto children = menuBar->children();
    for (QObject *child : children)
        if (child->objectName().startsWith(MenuPrefix))
            Discard(child);
}

QList<QAction *> TFunctionMenuBuilder::Build(const TFunctionMenu &menu, QObject *owner, QMenuBar *menuBar,
                                             const Dispatcher &dispatcher)
{
    QList<QAction *> built;
    QHash<int, QAction *> byNumber;
    // Actions are made in the order menu.Actions() gives, and that is the order returned.
    for (const TFunctionItem *item : menu.Actions()) {
        auto *action = new QAction(item->Caption, owner);
        action->setObjectName(ActionPrefix + QString::number(item->Id));
        // The parent's number rides along as the action's data.
        action->setData(item->ParentId);
        // The number is read from the action's name when it is triggered. The owner is the
        // connection's context, so the connection ends with the owner.
        if (dispatcher)
            QObject::connect(action, &QAction::triggered, owner,
                             [dispatcher, action] { dispatcher(ActionNumber(action)); });
        built << action;
        byNumber.insert(item->Id, action);
    }
    AddEntries(menuBar, menu.Items(), byNumber);
    return built;
}

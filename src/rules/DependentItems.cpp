/*
 * Holds a fixed table of dependency rules. Each rule ties a set and a trigger item to a predicate
 * over the trigger's value and the items it enables. DependentItemStates walks the table, keeps
 * the rules that the set and trigger select, evaluates each predicate once on the record's trigger
 * text and emits one state per item. IsDependencyTrigger asks the same table whether an item can
 * change any state. Set, trigger and item names are upper-cased before comparison, so callers may
 * pass any case.
 */
#include "rules/DependentItems.h"

#include "rules/RuleValues.h"

#include <QStringList>
#include <functional>

namespace records {

namespace {

// One rule. enables receives the trigger item's trimmed text, or an empty string for a rule
// without a trigger; the only triggerless rule, C62, ignores its argument.
struct TDependency {
    QString set;
    QString trigger; // empty: any lookup of the set
    std::function<bool(const QString &)> enables;
    QStringList items;
    TItemColour enabledColour;
};

const std::vector<TDependency> &dependencies()
{
    // Built once on first use; the order of entries fixes the order of the returned states.
    static const std::vector<TDependency> all{
        {"D01", "D0121", [](const QString &v) { return v == "631" || v == "632"; }, {"D0181", "D0184"},
         TItemColour::Edit},
        {"A01", "A0141", [](const QString &v) { return v != "12"; }, {"A0144"}, TItemColour::Normal},
        {"C02", "C0231", [](const QString &v) { return !QStringList{"211", "212", "213", "261"}.contains(v); },
         {"C0227"}, TItemColour::Edit},
        {"C12", "C1254", [](const QString &v) { return v == "1"; }, {"C1257", "C1255"}, TItemColour::Normal},
        // A training result belongs to a training date.
        {"C01", "C0123", [](const QString &v) { return !v.isEmpty(); }, {"C0124"}, TItemColour::Normal},
        {"C62", {}, [](const QString &) { return true; }, {"C6213"}, TItemColour::Normal},
    };
    return all;
}

bool drives(const TDependency &rule, const QString &setName, const QString &trigger)
{
    // An empty trigger on either side matches. Showing a record (empty trigger) therefore
    // evaluates every rule of the set, and a triggerless rule fires on any lookup of its set.
    // Example: set C02 with trigger C0231 selects the C02 rule; trigger A0141 on set C02 selects
    // none.
    return rule.set == setName && (trigger.isEmpty() || rule.trigger.isEmpty() || rule.trigger == trigger);
}

} // namespace

std::vector<TItemState> DependentItemStates(const QString &setName, const QString &trigger, const IRuleValues &values)
{
    std::vector<TItemState> states;
    for (const TDependency &rule : dependencies()) {
        if (!drives(rule, setName.toUpper(), trigger.toUpper()))
            continue;
        // Example: D01 with D0121 = "631" enables D0181 and D0184 in Edit colour; with "700" both
        // become Disabled.
        const bool enabled = rule.enables(rule.trigger.isEmpty() ? QString() : values.Text(rule.trigger));
        for (const QString &item : rule.items)
            states.push_back({item, enabled, enabled ? rule.enabledColour : TItemColour::Disabled});
    }
    return states;
}

bool IsDependencyTrigger(const QString &setName, const QString &item)
{
    for (const TDependency &rule : dependencies()) {
        // An item matches its own trigger, and any item matches a triggerless rule of the set.
        if (rule.set == setName.toUpper() && (rule.trigger.isEmpty() || rule.trigger == item.toUpper()))
            return true;
    }
    return false;
}

} // namespace records

/*
 * Implements the small set cards. Static switches map each set kind to its set name, caption,
 * latest-row item and digit-only items. The constructor builds a card row over the set's items
 * plus its A0000 link. Open loads the row of an existing person. Save runs Check, prepares the log
 * entry, then posts the row with the status derivation and the log write inside the post's
 * callback, and reports each outcome to the user. Open must come before Check or Save, because
 * both use the key it sets.
 */
#include "membership/MemberSetCard.h"

#include "forms/RecordWriter.h"
#include "membership/StatusDerivation.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "metadata/PartyCodes.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <stdexcept>

namespace records {

namespace {

// Every item of the set but the person's key, in the set's order.
QStringList ItemsOf(const meta::TOpenStructure &structure, const QString &setName)
{
    // A set name that is not in the structure throws std::invalid_argument, and the constructor
    // lets it escape.
    const meta::TDBTable *table = structure.FindTable(setName);
    if (!table)
        throw std::invalid_argument("no set " + setName.toStdString());
    QStringList items;
    for (int i = 0; i < table->FieldCount(); ++i) {
        // Names are trimmed and upper-cased before the comparison, so a key field spelt " a0000"
        // is still left out. Each kept item is qualified with the set, e.g. "C09.C0921".
        const QString name = table->Field(i)->FieldName.trimmed().toUpper();
        if (name != QLatin1String("A0000"))
            items << setName + QLatin1Char('.') + name;
    }
    return items;
}

// The row a card shows of a set of several rows per person.
QString LatestBy(TMemberSetKind kind)
{
    // The item that picks the latest row. Needy leaves the switch and takes the C6212 after it, so
    // every kind returns a value without a default label.
    switch (kind) {
    case TMemberSetKind::Floating:
        return QStringLiteral("C0904");
    case TMemberSetKind::Abroad:
        return QStringLiteral("C1237");
    case TMemberSetKind::Needy:
        break;
    }
    return QStringLiteral("C6212");
}

} // namespace

// Abroad leaves the switch and reaches the final return, so each of the three kinds maps to one
// set name.
QString TMemberSetCard::SetName(TMemberSetKind kind)
{
    switch (kind) {
    case TMemberSetKind::Floating:
        return QStringLiteral("C09");
    case TMemberSetKind::Needy:
        return QStringLiteral("C62");
    case TMemberSetKind::Abroad:
        break;
    }
    return QStringLiteral("C12");
}

QString TMemberSetCard::Caption(TMemberSetKind kind)
{
    switch (kind) {
    case TMemberSetKind::Floating:
        return QStringLiteral("流动党员");
    case TMemberSetKind::Needy:
        return QStringLiteral("困难党员");
    case TMemberSetKind::Abroad:
        break;
    }
    return QStringLiteral("出国出境");
}

// The needy card has no digit-only dates, so it gets an empty list.
QStringList TMemberSetCard::DigitItems(TMemberSetKind kind)
{
    switch (kind) {
    case TMemberSetKind::Floating:
        return {QStringLiteral("C0904")};
    case TMemberSetKind::Abroad:
        return {QStringLiteral("C1237"), QStringLiteral("C1255")};
    case TMemberSetKind::Needy:
        break;
    }
    return {};
}

// m_edited is declared before m_row and so is built first, which lets m_row's item list use it.
// The row also gets the set's own A0000 link item, which the edited list leaves out.
TMemberSetCard::TMemberSetCard(TMemberSetKind kind, db::Connection &connection, const meta::TOpenStructure &structure,
    IUiService &ui, const IRecordRules &rules, IRecordLog *log)
    : m_kind(kind), m_connection(connection), m_ui(ui), m_rules(rules), m_log(log),
      m_edited(ItemsOf(structure, SetName(kind))),
      m_row(structure, QStringLiteral("A0000"), m_edited + QStringList{SetName(kind) + QStringLiteral(".A0000")})
{
    m_row.ShowLatestRow(SetName(kind), LatestBy(kind));
}

void TMemberSetCard::Open(const QString &personKey)
{
    m_key = personKey.trimmed();
    // Clears the previous person's refusal and saved flag, so LastRefusal and Saved describe only
    // this opening.
    m_lastRefusal.reset();
    m_saved = false;
    const QVariant found = m_connection.scalar(
        QStringLiteral("SELECT A0000 FROM A01 WHERE A0000 = :KEY"), {{QStringLiteral(":KEY"), m_key}});
    // Either an empty key or a key with no A01 row throws, so the row is never opened for a person
    // who does not exist.
    if (m_key.isEmpty() || found.isNull())
        throw db::Error(QStringLiteral("no person has the key \"%1\"").arg(m_key));
    m_row.Open(m_connection, m_key);
}

std::optional<TCardRefusal> TMemberSetCard::Check()
{
    const auto text = [this](const char *item) { return m_row.Text(QLatin1String(item)); };
    const auto badDate = [&](const char *item, const char *message) -> std::optional<TCardRefusal> {
        if (!m_rules.IsValidDate(QLatin1String(item), text(item)))
            return TCardRefusal{QString::fromUtf8(message), QLatin1String(item)};
        return std::nullopt;
    };
    switch (m_kind) {
    case TMemberSetKind::Floating:
        if (auto refusal = badDate("C0904", "'流出(入)日期'填写不正确!"))
            return refusal;
        break;
    case TMemberSetKind::Needy:
        // The two needy items go together. Both empty passes; if one is filled, the other is
        // required. For example, C6206 filled with C6210 empty is refused on C6210.
        if (!text("C6206").isEmpty() || !text("C6210").isEmpty()) {
            if (text("C6206").isEmpty())
                return TCardRefusal{QStringLiteral("'建国前入党没有工作老党员'不能为空!"), "C6206"};
            if (text("C6210").isEmpty())
                return TCardRefusal{QStringLiteral("'是否享受优抚对象抚恤补助'不能为空!"), "C6210"};
        }
        break;
    case TMemberSetKind::Abroad:
        if (auto refusal = badDate("C1237", "'出国(境)日期'填写不正确!"))
            return refusal;
        if (auto refusal = badDate("C1255", "'回国日期'填写不正确!"))
            return refusal;
        break;
    }
    // The small cards are cards of a member.
    if (const TCheckFailure failure = m_row.CheckWrittenValues(m_connection, QStringLiteral("PartyMember"), m_rules))
        return TCardRefusal{failure.message, failure.fieldName.toUpper()};
    const QString setName = SetName(m_kind);
    // The set's pre-post rules see the set's record. An empty message means accepted, and a
    // refusal from these rules names no item.
    if (const QString message = m_rules.CheckBeforePost(*m_row.Set(setName), setName); !message.isEmpty())
        return TCardRefusal{message, {}};
    return std::nullopt;
}

bool TMemberSetCard::Save()
{
    m_lastRefusal.reset();
    try {
        // An application error thrown during the checks is shown like a refusal and leaves the
        // input in place. A db::Error thrown by the checks is not caught here and reaches the
        // caller.
        m_lastRefusal = Check();
    } catch (const svc::TAppError &e) {
        m_ui.information(e.message());
        return false;
    }
    if (m_lastRefusal) {
        m_ui.information(m_lastRefusal->message);
        return false;
    }
    const QString setName = SetName(m_kind);
    // Read before the post, so that the log entry records whether this save inserts or updates the
    // person's row of the set.
    const bool isNew = m_row.IsNew(setName);
    // Without a log, the save skips both the preparation here and the write in the post's
    // callback.
    if (m_log) {
        const TRecordChange change = CardLogChange(m_row, setName, QStringLiteral("A0000"), m_key, isNew);
        try {
            m_log->Prepare(m_connection, change);
        } catch (const svc::TAppError &e) {
            m_ui.information(e.message());
            return false;
        }
    }
    try {
        // The derivation and the log write run inside the post's callback, on the connection it
        // passes in. A throw there ends the post and arrives in the handlers below.
        m_row.Post(m_connection, m_key, [&](db::Connection &connection) {
            // The derivation gets the new values under plain item names and hears of this set
            // only, so records of other sets are not derived again.
            const TSavedValues saved = TSavedValues::FromValues(PlainItemNames(m_row.NewValues()));
            DerivePersonStatus(connection, m_key, saved, {setName}, meta::SaveSource::RegistrationCard);
            if (m_log)
                m_log->Write(connection);
        });
    } catch (const db::Error &e) {
        // Database errors get the card's post-error wording; the later handlers show the message
        // of an application error, then the text of any other std::exception.
        m_ui.information(CardPostErrorMessage(e));
        return false;
    } catch (const svc::TAppError &e) {
        m_ui.information(e.message());
        return false;
    } catch (const std::exception &e) {
        m_ui.information(QString::fromUtf8(e.what()));
        return false;
    }
    // Set only after a successful post. Save does not clear it again, so it stays true after a
    // later refused save.
    m_saved = true;
    m_ui.information(QStringLiteral("保存成功！"));
    return true;
}

} // namespace records

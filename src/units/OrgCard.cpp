/*
 * Implements the organisation card's logic on one D01 row: opening a new or existing unit, keeping
 * the code edit apart from the stored code, checking input in a fixed order, and saving. Open sets
 * the mode, the parent and the code. PendingCode turns the edit into a full code, as a child of
 * the parent for a new unit or as a recode for an existing one. Save runs Check and then saveNew
 * or saveExisting. Both post the row through TCardRow::Post, whose callback writes the operation
 * log and runs the insert procedure or the recode. After a successful save, m_notice and the
 * logged-in user are updated.
 */
#include "units/OrgCard.h"

#include "context/User.h"
#include "forms/PostErrors.h"
#include "forms/ProcedureCall.h"
#include "forms/RecordCheck.h"
#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "rules/CharacterChecks.h"
#include "rules/DateCheck.h"
#include "rules/RecordSetRules.h"
#include "rules/RuleValues.h"
#include "rules/StoredFacts.h"
#include "units/OrgCode.h"

namespace records {

namespace {

// Committees and grass-roots organisations elect a leadership for a term.
bool NeedsLeadershipTerm(const QString &type)
{
    // An exact match on the whole type code; "14" and "141" are separate entries, and no prefix
    // matching takes place.
    static const QStringList types = {"111", "121", "123", "131", "132", "133", "134", "14", "141", "142", "143", "144",
        "145", "611", "621", "631", "632"};
    return types.contains(type);
}

constexpr TCardItemMessage dateItems[] = {
    {"D0171", "“领导班子当选日期”格式不正确！"},
    {"D0177", "“本届届满日期”格式不正确！"},
    {"D0181", "“开展评议日期”格式不正确！"},
    {"D0184", "“结束评议日期”格式不正确！"},
    {"D0144", "“批准建立党组织日期”格式不正确！"},
};

// The predicate says whether an item passes. With a non-empty only list, items outside it pass
// unchecked, so {"D0171", "D0177"} tests just those two. With the default empty list, every item
// in dateItems is tested.
std::optional<TCardRefusal> DateRefusal(const TCardRow &row, const QStringList &only = {})
{
    return FirstBadDate(row, dateItems, [&](const QString &item, const QString &value) {
        return (!only.isEmpty() && !only.contains(item)) || IsValidItemDate(item, value);
    });
}

} // namespace

const QStringList &TOrgCard::Items()
{
    static const QStringList items = {"D01.D0107", "D01.D0127", "D01.D0101", "D01.D0121", "D01.D0123", "D01.D0171",
        "D01.D0174", "D01.D0177", "D01.D0178", "D01.D0179", "D01.D0144", "D01.D0181", "D01.D0184", "D01.D0191",
        "D01.D0192", "D01.D0193", "D01.D0194"};
    return items;
}

TOrgCard::TOrgCard(
    db::Connection &connection, const meta::TOpenStructure &structure, IUiService &ui, IRecordLog *log, TUser *user)
    : m_connection(connection), m_ui(ui), m_log(log), m_user(user), m_rules(connection),
      m_row(structure, QStringLiteral("D0107"), Items())
{ }

void TOrgCard::Open(const TCardParameters &parameters)
{
    m_mode = parameters.mode;
    m_notice = {};
    // A new unit starts with an empty row whose D0127 holds the trimmed unitCode, an empty code
    // edit and a cleared notice.
    if (m_mode == TCardMode::New) {
        m_parent = parameters.unitCode.trimmed();
        m_code.clear();
        m_row.New();
        m_row.SetValue(QStringLiteral("D0127"), m_parent);
        m_codeText.clear();
        return;
    }
    m_code = parameters.key.trimmed();
    m_row.Open(m_connection, m_code);
    // Open leaves the row new when no D01 row has the code, so a missing unit becomes a db::Error
    // here.
    if (m_row.IsNew(QStringLiteral("D01")))
        throw db::Error(QStringLiteral("no organisation has the code \"%1\"").arg(m_code));
    m_parent = m_row.Text(QStringLiteral("D0127"));
    m_codeText = ShownCodeText(m_code, HasParent());
    // Key and old key both start as the opened code; a successful recode later moves only the key.
    m_notice.key = m_code;
    m_notice.oldKey = m_code;
}

// Below a parent the edit keeps only the masked last section; without a parent the whole code is
// kept, trimmed.
void TOrgCard::SetCodeText(const QString &text) { m_codeText = HasParent() ? MaskedSection(text) : text.trimmed(); }

QString TOrgCard::PendingCode() const
{
    if (!HasParent())
        return m_codeText.trimmed();
    // Fewer than three characters cannot make a section, so no code is pending; e.g. "01" gives an
    // empty string.
    if (m_codeText.size() < 3)
        return {};
    return m_mode == TCardMode::New ? ChildCode(m_parent, m_codeText) : RecodedCode(m_code, m_codeText);
}

bool TOrgCard::EvaluationDatesEnabled() const
{
    const QString type = m_row.Text(QStringLiteral("D0121"));
    return type == QLatin1String("631") || type == QLatin1String("632");
}

bool TOrgCard::IsModified() const
{
    // For an existing unit a changed pending code counts as modified; for a new unit any typed
    // code does, even when the row is untouched.
    return m_row.IsModified() || (m_mode == TCardMode::Existing ? PendingCode() != m_code : !m_codeText.isEmpty());
}

std::optional<TCardRefusal> TOrgCard::Check()
{
    const auto text = [this](const char *item) { return m_row.Text(QLatin1String(item)); };

    const QString postal = text("D0192");
    if (!postal.isEmpty() && !IsPostalCodeLength(postal))
        return TCardRefusal{QStringLiteral("“邮政编码”不为空时,必须是六位数字！"), "D0192"};
    if (!postal.isEmpty() && !IsPostalCode(postal))
        return TCardRefusal{QStringLiteral("“邮政编码”不为空时,只能为数字！"), "D0192"};
    if (!text("D0193").isEmpty() && !IsPhoneText(text("D0193")))
        return TCardRefusal{QStringLiteral("“联系电话”不为空时,只能为数字或(,),-！"), "D0193"};
    if (!text("D0194").isEmpty() && !IsPhoneText(text("D0194")))
        return TCardRefusal{QStringLiteral("“传真号码”不为空时,只能为数字或(,),-！"), "D0194"};

    // Below a parent the masked edit always holds three places; its
    // shortness is told apart further down.
    const QString code = m_codeText.trimmed();
    if (code.isEmpty())
        return TCardRefusal{QStringLiteral("“党组织代码”不允许为空！"), CodeItem()};
    if (!HasParent() && !IsSectionedCode(code))
        return TCardRefusal{
            QStringLiteral("党组织编码必须按三位一节进行编码，中间用'.'分开。如'001.001.001'"), CodeItem()};

    if (text("D0101").isEmpty())
        return TCardRefusal{QStringLiteral("“党组织名称”不能为空！"), "D0101"};
    if (text("D0121").isEmpty())
        return TCardRefusal{QStringLiteral("“组织类别”不能为空！"), "D0121"};
    if (text("D0123").isEmpty())
        return TCardRefusal{QStringLiteral("“党组织属地关系”不能为空！"), "D0123"};

    if (auto refusal = DateRefusal(m_row))
        return refusal;
    // Compared as text, after DateRefusal has accepted the format of both values. Equal dates are
    // refused as well.
    if (IsGiven(text("D0181")) && IsGiven(text("D0184")) && text("D0181") >= text("D0184"))
        return TCardRefusal{QStringLiteral("“开展评议日期”应早于“结束评议日期”！"), "D0181"};

    const QString type = text("D0121");
    // Only an existing unit can already have persons. When it has any, its type must be a branch
    // type.
    if (m_mode == TCardMode::Existing && !meta::IsBranchType(type) && TStoredFacts(m_connection).UnitHasPersons(m_code))
        return TCardRefusal{
            QStringLiteral("该组织下有人员信息,组织类别只能为“党支部、联合支部、党小组或未建党组织”"), "D0121"};

    // For these types, any D0174 other than "9" requires both term dates.
    if (NeedsLeadershipTerm(type) && text("D0174") != QLatin1String("9")) {
        for (const char *item : {"D0171", "D0177"})
            if (text(item).isEmpty())
                return TCardRefusal{
                    QStringLiteral("地方党委和基层党组织必须有\"领导班子当选日期\"和\"本届届满日期\"！"),
                    QLatin1String(item)};
        if (auto refusal = DateRefusal(m_row, {"D0171", "D0177"}))
            return refusal;
    }

    // For a code below a parent, a section of two characters or fewer is refused here, after all
    // the field checks. A longer one lets PendingCode build the code.
    if (HasParent() && code.size() <= 2)
        return TCardRefusal{QStringLiteral("代码位数不足，请重新输入！"), CodeItem()};
    // A used code is refused always, the user's own unit included: two
    // units can never share one.
    const QString newCode = PendingCode();
    // The lookup is skipped only when the pending code equals the stored one. btrim also matches
    // stored codes that carry padding.
    if (newCode != m_code
        && m_connection
                .scalar(QStringLiteral("SELECT count(*) FROM D01 WHERE btrim(D0107) = :CODE"),
                    {{QStringLiteral(":CODE"), newCode}})
                .toInt()
            > 0)
        return TCardRefusal{QStringLiteral("该代码已经使用，请重新输入！"), CodeItem()};

    // The field name from the check is upper-cased to match the item names the card reports.
    if (const TCheckFailure failure = m_row.CheckWrittenValues(m_connection, QStringLiteral("PartyOrg"), m_rules))
        return TCardRefusal{failure.message, failure.fieldName.toUpper()};
    return std::nullopt;
}

QString TOrgCard::CodeFilter(const QString &item) const
{
    return m_rules.CodeFilter(*m_row.Set(QStringLiteral("D01")), item, QStringLiteral("PartyOrg"));
}

bool TOrgCard::Save()
{
    std::optional<TCardRefusal> refusal;
    try {
        // Check reads the database; if it fails, the error is shown and nothing is saved.
        refusal = Check();
    } catch (const db::Error &e) {
        m_ui.information(e.message());
        return false;
    }
    if (refusal) {
        // When an existing unit's code is refused, the stored section goes back into the edit.
        if (refusal->item == CodeItem() && m_mode == TCardMode::Existing)
            restoreSection();
        m_ui.information(refusal->message);
        return false;
    }
    const QString code = PendingCode();
    return m_mode == TCardMode::New ? saveNew(code) : saveExisting(code);
}

bool TOrgCard::saveNew(const QString &code)
{
    m_row.SetValue(QStringLiteral("D0107"), code);
    // Prepared from the D0107 just set; writeLog then runs inside Post's callback together with
    // the insert procedure.
    prepareLog(true);
    try {
        m_row.Post(m_connection, code, [&](db::Connection &connection) {
            CallProcedure(connection, QStringLiteral("pro_insertorgrecord"), {code});
            writeLog();
        });
    } catch (const db::Error &e) {
        m_ui.information(CardPostErrorMessage(e));
        return false;
    }
    m_ui.information(QStringLiteral("保存成功！"));
    // Read before the mode changes. A unit without a parent becomes the given user's own unit.
    const bool first = !HasParent();
    m_mode = TCardMode::Existing;
    m_code = code;
    m_codeText = ShownCodeText(code, HasParent());
    m_notice.saved = true;
    m_notice.key = code;
    m_notice.name = m_row.Text(QStringLiteral("D0101"));
    m_notice.type = m_row.Text(QStringLiteral("D0121"));
    if (first && m_user) {
        m_user->PartyOrgID = code;
        m_user->OrgName = m_notice.name;
        m_user->ParentOrgCode.clear();
    }
    return true;
}

bool TOrgCard::saveExisting(const QString &newCode)
{
    const bool recode = newCode != m_code;
    // Reset first, so a cancelled or failed recode reports 0.
    m_recodedValues = 0;
    if (recode && !m_ui.askOkCancel(QStringLiteral("修改本级组织代码将更新下级组织代码及相关人员信息，确定修改吗？"))) {
        restoreSection();
        return false;
    }
    const QString name = m_row.Text(QStringLiteral("D0101"));
    const QString type = m_row.Text(QStringLiteral("D0121"));
    // Both values are compared with the row's old values, trimmed, before the post.
    const bool nameOrTypeChanged = name != m_row.OldValue(QStringLiteral("D0101")).toString().trimmed()
        || type != m_row.OldValue(QStringLiteral("D0121")).toString().trimmed();
    prepareLog(false);
    QString recodeError;
    try {
        m_row.Post(m_connection, m_code, [&](db::Connection &connection) {
            writeLog();
            if (!recode)
                return;
            // The values stay saved when the recode fails: it has its savepoint.
            try {
                // A failing pro_modifyorgcode rolls back only this inner transaction. The outer
                // post still keeps the values, and the error goes into recodeError instead of
                // being rethrown.
                db::Transaction recoding(connection);
                m_recodedValues = connection
                                      .scalar(QStringLiteral("SELECT pro_modifyorgcode('D0107', :OLD, :NEW, :NAME, '')"),
                                          {{QStringLiteral(":OLD"), m_code}, {QStringLiteral(":NEW"), newCode},
                                              {QStringLiteral(":NAME"), name}})
                                      .toInt();
                recoding.commit();
            } catch (const db::Error &e) {
                recodeError = e.message();
            }
        });
    } catch (const db::Error &e) {
        m_ui.information(CardPostErrorMessage(e));
        return false;
    } catch (const TRowChangedError &) {
        m_ui.information(RowChangedMessage());
        return false;
    }
    m_notice.saved = true;
    // OR-ed, so a name or type change from an earlier save on this card is kept.
    m_notice.nameOrTypeChanged = m_notice.nameOrTypeChanged || nameOrTypeChanged;
    m_notice.name = name;
    m_notice.type = type;
    // Compared with the old code, because m_code is replaced only after a successful recode.
    const bool ownUnit = m_user && m_user->PartyOrgID.trimmed() == m_code;
    if (ownUnit)
        m_user->OrgName = name;
    if (!recode) {
        m_ui.information(QStringLiteral("保存成功！"));
        return true;
    }
    // The values are saved but the code is not: the edit shows the stored section again and false
    // is returned.
    if (!recodeError.isEmpty()) {
        restoreSection();
        m_ui.information(QStringLiteral("代码修改出错！") + QLatin1Char('\n') + recodeError);
        return false;
    }
    m_ui.information(QStringLiteral("代码修改成功！"));
    // The logged-in user follows its own unit to the new code, with the parent code taken from
    // m_parent.
    if (ownUnit) {
        m_user->PartyOrgID = newCode;
        m_user->ParentOrgCode = m_parent;
    }
    m_code = newCode;
    m_notice.key = newCode;
    try {
        // Reopened under the new code. A read failure is only shown, and the save still counts as
        // successful.
        m_row.Open(m_connection, newCode);
    } catch (const db::Error &e) {
        m_ui.information(e.message());
    }
    m_codeText = ShownCodeText(newCode, HasParent());
    return true;
}

void TOrgCard::prepareLog(bool isNew)
{
    if (!m_log)
        return;
    // A new unit is logged under the code just set in D0107, and an existing one under its stored
    // code.
    const QString key = isNew ? m_row.Text(QStringLiteral("D0107")) : m_code;
    m_log->Prepare(m_connection, CardLogChange(m_row, QStringLiteral("D01"), QStringLiteral("D0107"), key, isNew));
}

void TOrgCard::writeLog()
{
    if (m_log)
        m_log->Write(m_connection);
}

void TOrgCard::restoreSection() { m_codeText = ShownCodeText(m_code, HasParent()); }

void TOrgCard::Undo()
{
    // After Cancel, a new unit needs its parent set again and an empty code edit; an existing unit
    // shows its stored section again.
    m_row.Cancel();
    if (m_mode == TCardMode::New) {
        m_row.SetValue(QStringLiteral("D0127"), m_parent);
        m_codeText.clear();
    } else {
        restoreSection();
    }
}

} // namespace records

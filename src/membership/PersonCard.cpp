/*
 * Implements the two person registration cards, member and applicant. Static tables give each kind
 * its row items, shown captions, date checks, derived sets and carried-over items. Open reads an
 * existing person with the card's statuses, or starts a new one in a unit. Check completes derived
 * values, runs the card's own checks and the written-value checks, fills defaults, then runs the
 * sets' pre-post rules. Save posts with status derivation, a stored procedure and the log entry,
 * then turns the card to the saved person; CopyInput starts a new person prefilled from the
 * current one.
 */
#include "membership/PersonCard.h"

#include "forms/PostErrors.h"
#include "forms/ProcedureCall.h"
#include "forms/RecordCheck.h"
#include "forms/RecordWriter.h"
#include "membership/StatusDerivation.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "platform/RecordKey.h"
#include "platform/UiService.h"
#include "rules/CharacterChecks.h"
#include "rules/DateCheck.h"
#include "rules/RuleValues.h"
#include "units/OrgTree.h"

namespace records {

namespace {

// The date checks of both cards, first failure wins.
constexpr TCardItemMessage personDates[] = {
    {"A0107A", "“出生日期”格式不正确！"},
    {"A0144", "“其他党团开始日期”格式不正确！"},
    {"A0804", "“入学日期”格式不正确！"},
    {"A0807", "“毕业(授予)日期”格式不正确！"},
    {"A0134", "“参加工作日期”格式不正确！"},
    {"A9801", "“工作岗位开始日期”格式不正确！"},
};
// Member-only dates, checked after the shared person dates; the first failure is reported.
constexpr TCardItemMessage memberDates[] = {
    {"C0201A", "“加入中共组织日期”格式不正确！"},
    {"C0217", "“转正日期”格式不正确！"},
    {"C0304", "“进入党支部日期”格式不正确！"},
};
// Applicant-only dates, checked after the shared person dates in the same way.
constexpr TCardItemMessage applicantDates[] = {
    {"C0101", "“申请入党日期”格式不正确！"},
    {"C0177", "“列为入党积极分子日期”格式不正确！"},
    {"C0181", "“列为发展对象日期”格式不正确！"},
    {"C0123", "“最近培训日期”格式不正确！"},
};

// The dates the rules refuse, as the sheet checks them.
std::optional<TCardRefusal> BadDateByRules(const TCardRow &row, const IRecordRules &rules,
                                           std::span<const TCardItemMessage> dates)
{
    // Validity is decided by the record rules for each item. The helper gives the first refusing
    // item in the table's order, with that entry's message.
    return FirstBadDate(row, dates,
                                 [&](const QString &item, const QString &value) { return rules.IsValidDate(item, value); });
}

// One shown item as literal text; ItemsOfTexts converts it into a TPersonCardItem, passing the
// flag on unchanged.
struct TPersonCardItemText {
    const char *item;
    const char *caption;
    bool coloured;
};

// The items both cards show first.
constexpr TPersonCardItemText personItems[] = {
    {"A0101", "姓      名", true},
    {"A0104", "性      别", true},
    {"A0117", "民      族", true},
    {"A0107A", "出生 日 期", true},
    {"A0111", "籍      贯", true},
    {"A0184", "居民身份证号", false},
    {"A0837", "教育 类 别", false},
    {"A0804", "入学 日 期", true},
    {"A0801", "学      历", true},
    {"A0851", "学      位", false},
    {"A0807", "毕业(授予)日期", true},
    {"A0134", "参加工作日期", false},
    {"A9801", "工作岗位开始日期", true},
    {"A9811", "工作 岗 位", true},
    {"A9831", "一线 情 况", true},
    {"A9821", "新社会阶层人员", true},
};
// Shown after the shared person items on the member card; A0162 and A0141 appear on both cards
// with different captions.
constexpr TPersonCardItemText memberItems[] = {
    {"A0162", "组织关系所在单位", true},
    {"A0141", "其 他 党 团", true},
    {"A0144", "其他党团开始日期", false},
    {"C0201A", "加入中共组织日期", true},
    {"C0211", "加入中共组织类型", true},
    {"C0217", "转 正 日 期", true},
    {"C0218", "转 正 情 况", true},
    {"C0304", "进入党支部日期", true},
    {"C0307", "进入党支部类型", true},
    {"A0121", "家 庭 住 址", false},
    {"A0124", "联 系 电 话", false},
    {"A0181", "户口所在派出所", false},
    {"A0193", "月交纳党费金额(元)", false},
};
// The applicant card's items after the shared ones; none of them comes from the member's C02 or
// C03 records.
constexpr TPersonCardItemText applicantItems[] = {
    {"A0162", "关系所在单位", false},
    {"A0141", "其他党团", false},
    {"A0144", "其他党团开始日期", false},
    {"C0101", "申请入党日期", true},
    {"C0177", "列为入党积极分子日期", true},
    {"C0181", "列为发展对象日期", true},
    {"C0122", "培养联系人", false},
    {"C0123", "最近培训日期", false},
    {"C0124", "最近培训结果", false},
    {"C0121", "组织培养培训备注", false},
};

// Flattens the tables in argument order, so the person items always come first. Item names are
// Latin-1 and captions are decoded as UTF-8.
std::vector<TPersonCardItem> ItemsOfTexts(std::initializer_list<std::span<const TPersonCardItemText>> parts)
{
    std::vector<TPersonCardItem> items;
    for (const auto &part : parts)
        for (const TPersonCardItemText &t : part)
            items.push_back({QLatin1String(t.item), QString::fromUtf8(t.caption), t.coloured});
    return items;
}

// The member card opens flowed-in persons too; fillValues uses a narrower three-status list for
// numbering.
const QStringList memberStatuses = {meta::PersonStatus::Probationary, meta::PersonStatus::Full,
    meta::PersonStatus::Former, meta::PersonStatus::FlowedIn};
// Exactly three statuses, which matches the three placeholders in the SORTID query.
const QStringList applicantStatuses = {meta::PersonStatus::Applicant, meta::PersonStatus::Activist,
    meta::PersonStatus::DevelopmentTarget};

} // namespace

const QStringList &TPersonCard::Items(TPersonCardKind kind)
{
    // The A08 and A98 items are shared by both kinds. Each list is a function-local static built
    // on first use and returned by reference.
    static const QStringList common = {"A08.A0801", "A08.A0804", "A08.A0807", "A08.A0837", "A08.A0851", "A98.A9801",
        "A98.A9811", "A98.A9821", "A98.A9831"};
    static const QStringList member = common
        + QStringList{"C02.C0201", "C02.C0201A", "C02.C0211", "C02.C0221", "C02.C0221A", "C02.C0217", "C02.C0218",
            "C02.C0227", "C02.C0231", "C02.C0247", "C02.C0257", "C03.C0301", "C03.C0307", "C03.C0304", "C03.C0321",
            "C03.C0317", "C03.C0323", "A01.A0000", "A01.A0101", "A01.AKKY", "A01.A0160", "A01.A0159", "A01.A0104",
            "A01.A0117", "A01.A0107", "A01.A0141", "A01.A0144", "A01.A0107A", "A01.A0111", "A01.A0184", "A01.A0134",
            "A01.A0162", "A01.A0121", "A01.A0124", "A01.A0181", "A01.A0193", "A01.SORTID"};
    static const QStringList applicant = common
        + QStringList{"C01.C0101", "C01.C0104", "C01.C0177", "C01.C0181", "C01.C0121", "C01.C0122", "C01.C0123",
            "C01.C0124", "C01.C0184", "C01.C0187", "A01.A0000", "A01.A0101", "A01.A0160", "A01.A0104", "A01.A0107A",
            "A01.A0107", "A01.A0117", "A01.A0111", "A01.A0134", "A01.A0159", "A01.A0162", "A01.A0184", "A01.AKKY",
            "A01.SORTID", "A01.A0141", "A01.A0144"};
    // Any kind other than Member gets the applicant list.
    return kind == TPersonCardKind::Member ? member : applicant;
}

const std::vector<TPersonCardItem> &TPersonCard::ShownItems(TPersonCardKind kind)
{
    // Built once; the person items precede the kind's own items.
    static const std::vector<TPersonCardItem> member = ItemsOfTexts({personItems, memberItems});
    static const std::vector<TPersonCardItem> applicant = ItemsOfTexts({personItems, applicantItems});
    return kind == TPersonCardKind::Member ? member : applicant;
}

// The candidate sets for the derivation; Save keeps only those the post will write.
QStringList TPersonCard::DerivedSets(TPersonCardKind kind)
{
    return kind == TPersonCardKind::Member ? QStringList{"A01", "A08", "A98", "C02", "C03"}
                                           : QStringList{"A01", "A08", "A98", "C01"};
}

// The items CopyInput carries into a new person. The applicant card carries the common ones only.
const QStringList &TPersonCard::CopiedItems(TPersonCardKind kind)
{
    static const QStringList common = {
        "A0160", "A0162", "A0117", "A0111", "A0801", "A0807", "A9801", "A9811", "A9831"};
    static const QStringList member = common + QStringList{"C0218", "C0211", "C0304", "C0307"};
    return kind == TPersonCardKind::Member ? member : common;
}

// The row's items depend on the kind; the latest A08 and A98 rows are chosen by their end and
// start dates.
TPersonCard::TPersonCard(TPersonCardKind kind, db::Connection &connection, const meta::TOpenStructure &structure,
    IUiService &ui, const IRecordRules &rules, IRecordLog *log)
    : m_kind(kind), m_connection(connection), m_ui(ui), m_rules(rules), m_log(log),
      m_row(structure, QStringLiteral("A0000"), Items(kind))
{
    m_row.ShowLatestRow(QStringLiteral("A08"), QStringLiteral("A0807"));
    m_row.ShowLatestRow(QStringLiteral("A98"), QStringLiteral("A9801"));
}

void TPersonCard::Open(const TCardParameters &parameters)
{
    // Each Open resets the notice and the last refusal, so they describe only the new opening.
    m_mode = parameters.mode;
    m_business = parameters.business;
    m_notice = {};
    m_lastRefusal.reset();
    // The pinyin dictionary is loaded on the first Open only and reused for every later person.
    if (!m_dictionary)
        m_dictionary = codes::TPinyinDictionary::Load(m_connection);
    // A new card uses only the unit from the parameters; the key is ignored.
    if (m_mode == TCardMode::New) {
        m_unit = parameters.unitCode.trimmed();
        startNew();
        return;
    }
    m_key = parameters.key.trimmed();
    // The member card shows flowed-in persons (7) too; a person of the other
    // card is not opened.
    const QVariant status = m_connection.scalar(
        QStringLiteral("SELECT A0159 FROM A01 WHERE A0000 = :KEY"), {{QStringLiteral(":KEY"), m_key}});
    // Example: an applicant card given the key of a full member ("5") throws, because "5" is not
    // an applicant status.
    const QStringList &allowed = m_kind == TPersonCardKind::Member ? memberStatuses : applicantStatuses;
    // A null status means there is no A01 row for the key. The status is trimmed, so padded codes
    // still match.
    if (status.isNull() || !allowed.contains(status.toString().trimmed()))
        throw db::Error(QStringLiteral("no %1 has the key \"%2\"")
                            .arg(m_kind == TPersonCardKind::Member ? QStringLiteral("member") : QStringLiteral("applicant"),
                                m_key));
    m_row.Open(m_connection, m_key);
    // Taken from the opened row, so the default unit fill and CopyInput start from the person's
    // own unit.
    m_unit = m_row.Text(QStringLiteral("A0160"));
    // Both keys start equal; Save updates key, and CopyInput clears key but leaves oldKey.
    m_notice.key = m_key;
    m_notice.oldKey = m_key;
}

// Used by Open, Undo and CopyInput. It puts the remembered unit into A01.A0160 and into the kind's
// unit item, C03.C0301 or C01.C0104.
void TPersonCard::startNew()
{
    m_mode = TCardMode::New;
    m_key.clear();
    m_row.New();
    m_row.SetValue(QStringLiteral("A01.A0160"), m_unit);
    m_row.SetValue(m_kind == TPersonCardKind::Member ? QStringLiteral("C03.C0301") : QStringLiteral("C01.C0104"), m_unit);
}

std::optional<TCardRefusal> TPersonCard::Check()
{
    // The birth date taken from the identity number counts as entered.
    if (TRecordSet *a01 = m_row.Set(QStringLiteral("A01")); a01 && m_row.Text(QStringLiteral("A0107A")).isEmpty()
        && IsIdNumberLength(m_row.Text(QStringLiteral("A0184"))) && IsIdNumberText(m_row.Text(QStringLiteral("A0184"))))
        CompleteDerivedItems(*a01);
    // A new person goes into a unit that exists and holds persons, as the
    // screens allow; the window cannot open elsewhere, a script must not save there.
    if (m_mode == TCardMode::New)
        if (const QString refusal = NewPersonUnitRefusal(m_connection, m_unit); !refusal.isEmpty())
            return TCardRefusal{refusal, {}};
    // Runs only when the unit check passes. Each kind's own checks stop at their first refusal.
    auto refusal = m_kind == TPersonCardKind::Member ? checkMember() : checkApplicant();
    if (refusal)
        return refusal;
    // The save's own checks on what it writes (trimmed; type, length and the
    // codes the code windows would offer), then the rules the information
    // sheet runs for the card's records, on the values a save would write.
    if (const TCheckFailure failure = m_row.CheckWrittenValues(m_connection, m_business, m_rules))
        return TCardRefusal{failure.message, failure.fieldName.toUpper()};
    // Runs only after every check so far has passed, and before the set rules, so those rules see
    // the filled defaults such as SORTID and the none marks.
    fillValues();
    // Only the kind's party records get the pre-post rules; the first non-empty message refuses
    // the save.
    const QStringList sets = m_kind == TPersonCardKind::Member ? QStringList{"C02", "C03"} : QStringList{"C01"};
    for (const QString &setName : sets) {
        const QString message = m_rules.CheckBeforePost(*m_row.Set(setName), setName);
        if (!message.isEmpty())
            return TCardRefusal{message, {}};
    }
    return std::nullopt;
}

std::optional<TCardRefusal> TPersonCard::checkCommon(bool member) const
{
    const auto text = [this](const char *item) { return m_row.Text(QLatin1String(item)); };
    // The identity number is checked only when it is given, length first and then characters; for
    // example, 17 characters is refused for its length.
    const QString id = text("A0184");
    if (!id.isEmpty() && !IsIdNumberLength(id))
        return TCardRefusal{QStringLiteral("“身份证号码”只能为15或18位！"), "A0184"};
    if (!id.isEmpty() && !IsIdNumberText(id))
        return TCardRefusal{QStringLiteral("“身份证号码”只能为数字或X！"), "A0184"};
    // The phone check exists only on the member card, because A0124 is a member item.
    if (member && !text("A0124").isEmpty() && !IsPhoneText(text("A0124")))
        return TCardRefusal{QStringLiteral("“联系电话”不为空时,只能为数字或(,),-！"), "A0124"};

    // The required items in the order they are reported; the first empty one refuses the save.
    const TCardItemMessage required[] = {
        {"A0101", "“姓名”不能为空！"},
        {"A0104", "“性别”不能为空！"},
        {"A0117", "“民族”不能为空！"},
        {"A0107A", "“出生日期”不能为空！"},
        {"A0111", "“籍贯”不能为空！"},
        {"A0801", "“学历”不能为空！"},
        {"A0804", "“入学日期”不能为空！"},
        {"A9811", "“工作岗位”不能为空！"},
    };
    for (const TCardItemMessage &r : required) {
        const QString item = QLatin1String(r.item);
        // Education code "9" exempts the enrolment date; fillValues then puts the none mark in it.
        if (item == QLatin1String("A0804") && text("A0801") == QLatin1String("9"))
            continue;
        if (m_row.Text(item).isEmpty())
            return TCardRefusal{QString::fromUtf8(r.message), item};
    }
    return std::nullopt;
}

namespace {

// Steps shared after the required items: graduation order (member card
// only), dates, work dates, other parties, year limits.
std::optional<TCardRefusal> WorkDateOrder(const TCardRow &row)
{
    // Compared as text. A post start marked as none, or either date left empty, skips the check,
    // and equal dates pass.
    const QString work = row.Text(QStringLiteral("A0134"));
    const QString post = row.Text(QStringLiteral("A9801"));
    if (!work.isEmpty() && !post.isEmpty() && post != NoneMark() && post < work)
        return TCardRefusal{QStringLiteral("“参加工作日期”应早于“工作岗位开始日期”！"), "A0134"};
    return std::nullopt;
}

std::optional<TCardRefusal> OtherParty(const TCardRow &row)
{
    const QString party = row.Text(QStringLiteral("A0141"));
    const QString since = row.Text(QStringLiteral("A0144"));
    // Party code "12" needs no start date. Otherwise a party and its start date must be given
    // together.
    if (!party.isEmpty() && party != QLatin1String("12") && since.isEmpty())
        return TCardRefusal{QStringLiteral("\"其他党团\"中有其他党团名称必须填写\"开始时间\"！"), "A0144"};
    if (!since.isEmpty() && party.isEmpty())
        return TCardRefusal{QStringLiteral("\"其他党团\"中有\"开始时间\"必须填写\"其他党团\"名称！"), "A0141"};
    return std::nullopt;
}

std::optional<TCardRefusal> YearLimits(const TCardRow &row)
{
    // Checks the work date and the other-party date in that order; the first non-empty message
    // refuses, naming its item.
    for (const auto &[item, caption] : {std::pair{"A0134", "参加工作日期"}, std::pair{"A0144", "加入其他党团日期"}}) {
        const QString message = YearLimitMessage(row.Text(QLatin1String(item)), QString::fromUtf8(caption));
        if (!message.isEmpty())
            return TCardRefusal{message, QLatin1String(item)};
    }
    return std::nullopt;
}

} // namespace

std::optional<TCardRefusal> TPersonCard::checkMember() const
{
    if (auto refusal = checkCommon(true))
        return refusal;
    // The member's required party dates are checked after the common items.
    if (m_row.Text(QStringLiteral("C0201A")).isEmpty())
        return TCardRefusal{QStringLiteral("“加入中共日期”不能为空！"), "C0201A"};
    if (m_row.Text(QStringLiteral("C0304")).isEmpty())
        return TCardRefusal{QStringLiteral("“进入支部日期”不能为空！"), "C0304"};
    const QString entered = m_row.Text(QStringLiteral("A0804"));
    const QString graduated = m_row.Text(QStringLiteral("A0807"));
    // A graduation date equal to the enrolment date is refused as well; the check runs only when
    // both dates are given.
    if (IsGiven(entered) && IsGiven(graduated) && graduated <= entered)
        return TCardRefusal{QStringLiteral("\"毕业日期\"应该晚于\"入学日期\"！"), "A0807"};
    if (auto refusal = BadDateByRules(m_row, m_rules, personDates))
        return refusal;
    if (auto refusal = BadDateByRules(m_row, m_rules, memberDates))
        return refusal;
    if (auto refusal = WorkDateOrder(m_row))
        return refusal;
    if (auto refusal = OtherParty(m_row))
        return refusal;
    return YearLimits(m_row);
}

std::optional<TCardRefusal> TPersonCard::checkApplicant() const
{
    if (auto refusal = checkCommon(false))
        return refusal;
    if (m_row.Text(QStringLiteral("C0101")).isEmpty())
        return TCardRefusal{QStringLiteral("“申请入党日期”不能为空！"), "C0101"};
    if (auto refusal = BadDateByRules(m_row, m_rules, personDates))
        return refusal;
    if (auto refusal = BadDateByRules(m_row, m_rules, applicantDates))
        return refusal;
    if (auto refusal = WorkDateOrder(m_row))
        return refusal;
    const QString applied = m_row.Text(QStringLiteral("C0101"));
    const QString born = m_row.Text(QStringLiteral("A0107A"));
    if (IsGiven(applied) && IsGiven(born)) {
        bool appliedOk = false, bornOk = false;
        // The years are the first four characters of each date. For example, applied "2005…" and
        // born "1992…" gives 13, which is refused as under 15.
        const int appliedYear = applied.left(4).toInt(&appliedOk);
        const int bornYear = born.left(4).toInt(&bornOk);
        if (!appliedOk || !bornOk)
            return TCardRefusal{QStringLiteral("“申请入党日期”或“出生日期”格式不正确！"), "C0101"};
        if (appliedYear - bornYear < 15)
            return TCardRefusal{QStringLiteral("申请入党时年龄不应小于15岁！"), "C0101"};
    }
    if (auto refusal = OtherParty(m_row))
        return refusal;
    return YearLimits(m_row);
}

void TPersonCard::fillValues()
{
    const bool member = m_kind == TPersonCardKind::Member;
    // Fills only items the user left empty, so entered values are never overwritten.
    const auto fillEmpty = [this](const QString &item, const QVariant &value) {
        if (m_row.Text(item).isEmpty())
            m_row.SetValue(item, value);
    };
    fillEmpty(QStringLiteral("A01.A0160"), m_unit);
    fillEmpty(member ? QStringLiteral("C03.C0301") : QStringLiteral("C01.C0104"), m_unit);
    // A new SORTID is one above the highest among persons of the same unit with the same status
    // group, e.g. 7 gives 8; an empty group gives 1.
    if (m_row.Text(QStringLiteral("SORTID")).isEmpty()) {
        const QStringList &statuses = member ? QStringList{meta::PersonStatus::Probationary, meta::PersonStatus::Full,
                                                   meta::PersonStatus::Former}
                                             : applicantStatuses;
        const QVariant highest = m_connection.scalar(
            QStringLiteral("SELECT MAX(SORTID) FROM A01 WHERE A0160 = :UNIT AND A0159 IN (:S1, :S2, :S3)"),
            {{QStringLiteral(":UNIT"), m_row.Text(QStringLiteral("A0160"))}, {QStringLiteral(":S1"), statuses[0]},
                {QStringLiteral(":S2"), statuses[1]}, {QStringLiteral(":S3"), statuses[2]}});
        m_row.SetValue(QStringLiteral("SORTID"), highest.isNull() ? 1 : highest.toInt() + 1);
    }
    // Derived items are completed only for sets that are being edited or inserted, not for ones
    // left in browse state.
    for (const QString &setName : {QStringLiteral("A01"), QStringLiteral("A08"), QStringLiteral("C02")})
        if (TRecordSet *set = m_row.Set(setName); set && set->State() != TRecordState::Browse)
            CompleteDerivedItems(*set);
    // The name initials are updated only when the dictionary is loaded, which Open ensures.
    if (TRecordSet *a01 = m_row.Set(QStringLiteral("A01")); a01 && m_dictionary)
        UpdateNameInitials(*a01, *m_dictionary);
    // Branch entry type "001" copies the unit into C0257, overwriting any value already there.
    if (member && m_row.Text(QStringLiteral("C0307")) == QLatin1String("001"))
        m_row.SetValue(QStringLiteral("C0257"), m_row.Text(QStringLiteral("A0160")));
    if (m_row.Text(QStringLiteral("A0801")) == QLatin1String("9"))
        fillEmpty(QStringLiteral("A0804"), NoneMark());
    // Empty graduation and post dates, and the member's branch date, get the none mark instead of
    // staying empty.
    fillEmpty(QStringLiteral("A0807"), NoneMark());
    fillEmpty(QStringLiteral("A9801"), NoneMark());
    if (member)
        fillEmpty(QStringLiteral("C0304"), NoneMark());
}

bool TPersonCard::Save()
{
    // Check may throw an application error, which is shown like a refusal. Either way the input
    // stays and Save returns false.
    m_lastRefusal.reset();
    try {
        m_lastRefusal = Check();
    } catch (const svc::TAppError &e) {
        m_ui.information(e.message());
        return false;
    }
    if (m_lastRefusal) {
        m_ui.information(m_lastRefusal->message);
        return false;
    }
    const bool isNew = m_mode == TCardMode::New;
    // An existing person keeps their key. A new one uses a key already in the row, or gets a
    // generated key written into A01.A0000.
    QString key = isNew ? m_row.Text(QStringLiteral("A0000")) : m_key;
    if (key.isEmpty()) {
        key = svc::NewRecordKey();
        m_row.SetValue(QStringLiteral("A01.A0000"), key);
    }
    if (m_log) {
        // The log change is prepared before the post, on the A01 set, with isNew telling an insert
        // from an update.
        const TRecordChange change = CardLogChange(m_row, QStringLiteral("A01"), QStringLiteral("A0000"), key, isNew);
        try {
            m_log->Prepare(m_connection, change);
        } catch (const svc::TAppError &e) {
            m_ui.information(e.message());
            return false;
        }
    }
    // As the sheet's save, the derivation hears of the sets written, so a
    // record the save leaves alone is not rewritten by it.
    QStringList derived;
    // The derivation hears only of sets with pending writes, so a record this save leaves alone is
    // not rewritten.
    for (const QString &setName : DerivedSets(m_kind))
        if (m_row.PendingSets().contains(setName))
            derived << setName;
    try {
        m_row.Post(m_connection, key, [&](db::Connection &connection) {
            const TSavedValues saved = TSavedValues::FromValues(PlainItemNames(m_row.NewValues()));
            DerivePersonStatus(connection, key, saved, derived, meta::SaveSource::RegistrationCard);
            // The stored procedure runs after the derivation, inside the same callback on the
            // post's connection, with the key as its only argument.
            CallProcedure(connection, QStringLiteral("pro_insertpersonrecord"), {key});
            if (m_log)
                m_log->Write(connection);
        });
    } catch (const db::Error &e) {
        m_ui.information(CardPostErrorMessage(e));
        return false;
    } catch (const svc::TAppError &e) { // a row changed meanwhile
        m_ui.information(e.message());
        return false;
    } catch (const std::exception &e) {
        m_ui.information(QString::fromUtf8(e.what()));
        return false;
    }
    // After a successful post the card becomes the saved person, so the next Save updates rather
    // than inserts. The notice records the key and name.
    m_ui.information(QStringLiteral("保存成功！"));
    m_mode = TCardMode::Existing;
    m_key = key;
    m_unit = m_row.Text(QStringLiteral("A0160"));
    m_notice.saved = true;
    m_notice.key = key;
    m_notice.name = m_row.Text(QStringLiteral("A0101"));
    return true;
}

void TPersonCard::Undo()
{
    m_lastRefusal.reset();
    // A new card restarts empty in the same unit; an existing one has its edits cancelled.
    if (m_mode == TCardMode::New)
        startNew();
    else
        m_row.Cancel();
}

bool TPersonCard::CopyInput()
{
    // If the card is modified, the user is asked. A yes followed by a failed save stops the copy,
    // while a no discards the edits and goes on.
    if (IsModified() && m_ui.askYesNo(QStringLiteral("是否保存修改？")) && !Save())
        return false;
    QVariantMap carried;
    for (const QString &item : CopiedItems(m_kind))
        carried.insert(item, m_row.Value(item));
    // The unit is taken over only if the carried value is not empty; otherwise the remembered unit
    // is kept.
    if (!carried.value(QStringLiteral("A0160")).toString().trimmed().isEmpty())
        m_unit = carried.value(QStringLiteral("A0160")).toString().trimmed();
    startNew();
    // Only carried values that are not empty are set, so the unit and blanks from startNew are not
    // overwritten with empties.
    for (auto it = carried.cbegin(); it != carried.cend(); ++it)
        if (!it.value().toString().trimmed().isEmpty())
            m_row.SetValue(it.key(), it.value());
    // The new person has no key yet, so the notice no longer points at the copied person.
    m_notice.key.clear();
    return true;
}

} // namespace records

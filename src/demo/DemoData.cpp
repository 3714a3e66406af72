/*
 * Generates reproducible demo records. One seeded Random makes every draw, CodeCatalogue supplies
 * the usable codes of each coded item, NamePool makes names with their initials, UnitTreeBuilder
 * lays out the unit tree, and UnitRows and PersonRows turn units and persons into CopyTable rows.
 * generate() does all of this in one transaction: it reads the codes and the dictionary, builds
 * the tree, writes every unit and then every person, and streams the rows through CopyWriter every
 * kBatch rows. Progress is reported after each flush, and that is where cancellation is checked.
 * The same seed, reference day and database contents give the same rows.
 */
#include "demo/DemoData.h"

#include "platform/Database.h"
#include "platform/SqlName.h"
#include "platform/LibpqError.h"

#include <QHash>
#include <QSqlDriver>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <libpq-fe.h>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

// Every error in this file becomes a std::runtime_error carrying the message, so generate() leaves
// before its commit.
[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// ---------------------------------------------------------------------------
// Randomness: std::mt19937_64's output is fixed by the standard, the
// standard distributions are not, so the draws are made here.
// ---------------------------------------------------------------------------
class Random {
public:
    explicit Random(quint64 seed) : m_engine(seed) {}

    // Raw 64 bits, used by guid() to fill an identifier.
    quint64 next() { return m_engine(); }

    // Uniform in [0, n), by rejection so that every value is equally likely.
    quint64 below(quint64 n)
    {
        // limit is the largest multiple of n that does not exceed the maximum, so every residue
        // occurs equally often below it. For n = 10: the maximum ends in 615, max % 10 is 5, limit
        // ends in 610, and the six values from there up are drawn again. n must not be zero.
        const quint64 limit = std::numeric_limits<quint64>::max() - std::numeric_limits<quint64>::max() % n;
        quint64 x;
        do
            x = m_engine();
        while (x >= limit);
        return x % n;
    }
    // Both ends are included: between(1, 12) is 1 + below(12). high must be at least low.
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<quint64>(high - low + 1))); }
    // percent(30) is true for the draws 0 to 29 of 100.
    bool percent(int chance) { return below(100) < static_cast<quint64>(chance); }
    // items must not be empty, or below() divides by zero.
    template <class T> const T &pick(const std::vector<T> &items) { return items[below(items.size())]; }
    // An index into cumulative weights (ascending, last = total).
    size_t weighted(const std::vector<quint64> &cumulative)
    {
        // With cumulative {6, 12, 15}, x is drawn from 0 to 14. upper_bound turns 0–5 into index
        // 0, 6–11 into 1 and 12–14 into 2. An entry with the same total as the one before it has
        // weight zero and is never chosen. The last total must be positive.
        const quint64 x = below(cumulative.back());
        return std::upper_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin();
    }

private:
    std::mt19937_64 m_engine;
};

// ---------------------------------------------------------------------------
// Days as Julian day numbers; stored as "YYYYMMDD".
// ---------------------------------------------------------------------------
using Day = qint64;

// Every caller passes a day from 1 to 28, so every month has the date.
Day dayOf(int year, int month, int day) { return QDate(year, month, day).toJulianDay(); }
Day addYears(Day day, int years) { return QDate::fromJulianDay(day).addYears(years).toJulianDay(); }
int yearOf(Day day) { return QDate::fromJulianDay(day).year(); }

// Nine bytes hold eight digits and the terminator, which is enough for four-digit years.
std::string ymd(Day day)
{
    int y, m, d;
    QDate::fromJulianDay(day).getDate(&y, &m, &d);
    char text[9];
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    return text;
}

// Each digit is drawn on its own, so leading zeros are possible.
std::string digits(Random &random, int count)
{
    std::string text(static_cast<size_t>(count), '0');
    for (char &c : text)
        c = static_cast<char>('0' + random.below(10));
    return text;
}

// A fixed-line number such as "0571-88123456".
std::string telephone(Random &random)
{
    std::string number = "0" + digits(random, 3);
    return number + "-" + digits(random, 8);
}

// Spells 0 to 999. Below twenty the leading one is dropped (15 gives 十五), after a hundred it is
// kept (110 gives 一百一十), and a zero tens digit inserts 零 (105 gives 一百零五). Callers stay below 1000
// because a parent takes at most 999 children and a term number is at most 12.
std::string chineseNumber(int n)
{
    static const char *const d[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    const auto tens = [&](int v) {
        std::string s = v >= 20 ? std::string(d[v / 10]) + "十" : std::string("十");
        return v % 10 ? s + d[v % 10] : s;
    };
    if (n < 10)
        return d[n];
    if (n < 100)
        return tens(n);
    const int rest = n % 100;
    std::string s = std::string(d[n / 100]) + "百";
    if (rest == 0)
        return s;
    if (rest < 10)
        return s + "零" + d[rest];
    return s + (rest < 20 ? std::string("一") : std::string()) + tens(rest);
}

std::string guid(Random &random)
{
    // The masks force the version nibble to 4 and the top two bits of the low half to 10. These
    // are the version-4 and variant fields of RFC 4122, printed as 8-4-4-4-12 lowercase hex
    // digits.
    const quint64 high = (random.next() & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
    const quint64 low = (random.next() & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
    char text[37];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

// 18-character identity number: address, birth date, sequence whose last
// digit is odd for men and even for women, ISO 7064 mod 11-2 check character.
std::string identityNumber(const std::string &address, Day birth, int sequence)
{
    // The six-digit address, the eight-digit date and the three-digit sequence give the 17 digits
    // the weights cover. The sequence must be 0–999 so it stays three digits. A remainder of 2,
    // for example, gives the check character X.
    std::string id = address + ymd(birth);
    char seq[16];
    std::snprintf(seq, sizeof seq, "%03d", sequence);
    id += seq;
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (id[static_cast<size_t>(i)] - '0') * weights[i];
    id += "10X98765432"[sum % 11];
    return id;
}

// ---------------------------------------------------------------------------
// The usable codes of the coded items: leaves (CODE_LEAF '1') in use
// (INVALID '1'), in the code table's order.
// ---------------------------------------------------------------------------
class CodeList {
public:
    // The default instance is empty and exists only so a CodeList can be stored in a map.
    CodeList() = default;
    CodeList(QString item, QString table, std::vector<std::string> codes)
        : m_item(std::move(item)), m_table(std::move(table)), m_codes(std::move(codes)) {}

    // A linear search, fine for code tables of this size.
    bool has(const std::string &code) const { return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end(); }
    bool empty() const { return m_codes.empty(); }

    // A code the records cannot do without.
    const std::string &require(const std::string &code) const
    {
        const auto it = std::find(m_codes.begin(), m_codes.end(), code);
        if (it == m_codes.end())
            fail(QStringLiteral("code table %1 has no usable code \"%2\" for item %3")
                     .arg(m_table, QString::fromStdString(code), m_item));
        return *it;
    }
    // Draws with equal chance from the table's usable codes.
    const std::string &any(Random &random) const
    {
        if (m_codes.empty())
            fail(QStringLiteral("code table %1 has no usable code for item %2").arg(m_table, m_item));
        return random.pick(m_codes);
    }
    // One of the preferred codes the table has, with the given chance; else any.
    std::string prefer(Random &random, int chance, const std::vector<std::string> &preferred) const
    {
        const CodeList present = only(preferred);
        if (!present.empty() && random.percent(chance))
            return present.any(random);
        return any(random);
    }
    // The first of the preferred codes the table has, or empty.
    std::string firstOf(const std::vector<std::string> &preferred) const
    {
        for (const std::string &code : preferred)
            if (has(code))
                return code;
        return {};
    }
    // Keeps the table's order; a wanted code missing from the table is simply absent from the
    // result.
    CodeList only(const std::vector<std::string> &wanted) const
    {
        return where([&](const std::string &c) { return std::find(wanted.begin(), wanted.end(), c) != wanted.end(); });
    }
    CodeList startingWith(const std::string &prefix) const
    {
        return where([&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
    }
    // The filtered list keeps the item and table names, so its errors still name where the codes
    // came from.
    template <class Pred> CodeList where(Pred keep) const
    {
        std::vector<std::string> kept;
        std::copy_if(m_codes.begin(), m_codes.end(), std::back_inserter(kept), keep);
        return CodeList(m_item, m_table, std::move(kept));
    }
    const std::vector<std::string> &codes() const { return m_codes; }

private:
    QString m_item;
    QString m_table;
    std::vector<std::string> m_codes;
};

class CodeCatalogue {
public:
    // Maps each "SET.ITEM" key, upper-cased and trimmed, to its code table. Rows whose fromtable
    // is D01 are left out. Each table is read only once even when several items share it, and its
    // name must be a plain name of an existing table before it is put into the SQL text, in lower
    // case.
    explicit CodeCatalogue(db::Connection &connection)
    {
        std::map<QString, QString> tableOfItem;
        {
            db::Query lookups(connection, QStringLiteral(
                "SELECT DISTINCT upper(trim(sourcetable)), upper(trim(sourcefield)), upper(trim(fromtable)) "
                "FROM os_lookup WHERE upper(trim(fromtable)) <> 'D01'"));
            lookups.exec();
            while (lookups.next())
                tableOfItem[lookups.text(0) + QLatin1Char('.') + lookups.text(1)] = lookups.text(2);
        }
        std::map<QString, std::vector<std::string>> codesOfTable;
        for (const auto &[item, table] : tableOfItem) {
            if (codesOfTable.count(table))
                continue;
            if (!db::IsPlainName(table) || !connection.tableExists(table))
                fail(QStringLiteral("the code table %1 of item %2 does not exist").arg(table, item));
            // Codes keep the table's inino order, then code order. Because the draws index into
            // this order, the same tables give the same picks.
            db::Query codes(connection, QStringLiteral("SELECT trim(code) FROM %1 WHERE trim(invalid) = '1' "
                                                       "AND trim(code_leaf) = '1' ORDER BY inino, code")
                                            .arg(table.toLower()));
            codes.exec();
            std::vector<std::string> list;
            while (codes.next())
                list.push_back(codes.text(0).toStdString());
            codesOfTable[table] = std::move(list);
        }
        // Every item gets its own CodeList, so error messages name the item that was asked for.
        for (const auto &[item, table] : tableOfItem)
            m_lists[item] = CodeList(item, table, codesOfTable[table]);
    }

    // The codes of "SET.ITEM"; an item without a lookup is a programming error.
    const CodeList &operator()(const char *setItem) const
    {
        // The key must be upper case, as the catalogue stores it, e.g. "D01.D0121".
        const auto it = m_lists.find(QString::fromLatin1(setItem));
        if (it == m_lists.end())
            fail(QStringLiteral("item %1 has no code lookup").arg(QLatin1String(setItem)));
        return it->second;
    }

private:
    std::map<QString, CodeList> m_lists;
};

// ---------------------------------------------------------------------------
// Names. Every character carries its pinyin initial from T_DICT_HZ, so that
// a name's AKKY is put together without a look-up per person.
// ---------------------------------------------------------------------------
struct Glyph {
    std::string text;
    std::string initial; // empty when the dictionary lacks the character
};

class NamePool {
public:
    explicit NamePool(db::Connection &connection)
    {
        // Character to upper-case first letter of its pinyin. A pinyin starting with a letter
        // outside Latin-1 maps to 0, which glyphs() treats as unknown.
        QHash<QString, char> initials;
        db::Query dict(connection, QStringLiteral("SELECT hz, hzpy FROM t_dict_hz"));
        dict.exec();
        while (dict.next()) {
            const QString pinyin = dict.text(1);
            if (!pinyin.isEmpty())
                initials.insert(dict.text(0), pinyin.at(0).toUpper().toLatin1());
        }
        // A surname reads as a surname, as TPinyinDictionary::NameInitials
        // reads it (no surname of the list below starts a compound surname
        // with a given name of the lists).
        QHash<QString, char> surnameInitials = initials;
        // Single-character surnames override the general reading in the copy used for surnames.
        // Given names keep the general reading.
        db::Query surnames(connection, QStringLiteral("SELECT xm, hzpy FROM t_dict_surname WHERE char_length(xm) = 1"));
        surnames.exec();
        while (surnames.next())
            surnameInitials.insert(surnames.text(0), surnames.text(1).at(0).toUpper().toLatin1());
        // A character missing from the map gets an empty initial. Such a name then has fewer
        // initials than characters.
        const auto glyphs = [](const char *list, const QHash<QString, char> &letters) {
            std::vector<Glyph> result;
            for (const QChar c : QString::fromUtf8(list)) {
                const char initial = letters.value(QString(c), 0);
                result.push_back({QString(c).toStdString(), initial ? std::string(1, initial) : std::string()});
            }
            return result;
        };
        // The most frequent surnames come first and are drawn more often.
        m_surnames = glyphs("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭田董袁潘于蒋蔡余杜叶"
                            "程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶"
                            "黎贺顾毛郝龚邵万钱严武戴莫孔向汤",
                            surnameInitials);
        // The first 10 surnames weigh 6, the next 20 weigh 3 and the rest weigh 1. The totals
        // therefore reach 60 after ten entries and 120 after thirty.
        for (size_t i = 0; i < m_surnames.size(); ++i)
            m_surnameWeights.push_back((m_surnameWeights.empty() ? 0 : m_surnameWeights.back()) + (i < 10 ? 6 : i < 30 ? 3 : 1));
        m_male = glyphs("伟军磊洋勇杰涛明超斌鹏辉刚平波华林峰建国东文海宇浩俊志凯鑫博亮晨宏兵龙飞成德永"
                        "胜新家振健庆松毅",
                        initials);
        m_female = glyphs("芳娜敏静丽艳娟霞燕玲婷雪慧颖琳洁萍红梅莉倩欣佳月丹晶蕾璐怡秀兰凤云春琴爽莹", initials);
    }

    // A full name and its initials.
    std::pair<std::string, std::string> person(Random &random, bool male)
    {
        // 30 of 100 names get one given character, the rest get two. Each given character is drawn
        // on its own, so repeats are possible.
        const Glyph &surname = m_surnames[random.weighted(m_surnameWeights)];
        const std::vector<Glyph> &given = male ? m_male : m_female;
        std::string name = surname.text, initials = surname.initial;
        const int length = random.percent(30) ? 1 : 2;
        for (int i = 0; i < length; ++i) {
            const Glyph &g = random.pick(given);
            name += g.text;
            initials += g.initial;
        }
        return {name, initials};
    }
    // 60 of 100 of these names are male. The initials are dropped.
    std::string name(Random &random) { return person(random, random.percent(60)).first; }

private:
    std::vector<Glyph> m_surnames;
    std::vector<quint64> m_surnameWeights;
    std::vector<Glyph> m_male;
    std::vector<Glyph> m_female;
};

const std::vector<std::string> kCities = {"临江", "青州", "云阳", "南平", "东海", "北林", "西岭", "安和", "清河", "长宁"};
const std::vector<std::string> kDistricts = {"城关", "江北", "江南", "新城", "高新", "东湖",
                                             "西湖", "南山", "北山", "河东", "河西", "滨海"};
const std::vector<std::string> kInstitutions = {
    "人民医院", "中医院",   "实验中学", "第一中学",   "第二小学",   "自来水公司",   "供电公司",
    "公交公司", "建设集团", "财政局",   "教育局",     "交通运输局", "图书馆",       "农业技术推广中心",
    "税务局",   "人民法院", "街道办事处", "卫生院",   "粮食储备库", "市场监督管理局"};
const std::vector<std::string> kRoads = {"人民路", "解放路", "中山路", "建设路", "和平路", "新华路", "文化路", "长江路"};
const std::vector<std::string> kPosts = {"职员", "科员", "工程师", "技术员", "教师", "医生", "会计", "经理", "工人", "主任"};

// ---------------------------------------------------------------------------
// Rows in PostgreSQL's COPY text format, streamed through libpq.
// ---------------------------------------------------------------------------
class CopyTable {
public:
    // Only the pointers to name and columns are kept, so both must outlive the table; the callers
    // pass string literals.
    CopyTable(const char *name, std::vector<const char *> columns) : m_name(name), m_columns(std::move(columns)) {}

    // Appends one field; an empty value is NULL.
    CopyTable &operator<<(const std::string &value)
    {
        // Fields are separated by tabs, and the first field of a row gets none.
        if (m_field++)
            m_data += '\t';
        // COPY's \N is NULL, so an empty string is stored as NULL, never as empty text.
        if (value.empty()) {
            m_data += "\\N";
            return *this;
        }
        // Backslash, tab, newline and carriage return are escaped so they cannot end a field or a
        // row early. Multi-byte UTF-8 passes through untouched.
        for (const char c : value) {
            switch (c) {
            case '\\': m_data += "\\\\"; break;
            case '\t': m_data += "\\t"; break;
            case '\n': m_data += "\\n"; break;
            case '\r': m_data += "\\r"; break;
            default: m_data += c;
            }
        }
        return *this;
    }
    // Integers go through the text path. The callers wrap ints in qint64 to pick this overload.
    CopyTable &operator<<(qint64 value) { return *this << std::to_string(value); }
    void endRow()
    {
        // A row with the wrong field count would shift every later column, so it fails before it
        // reaches the server.
        if (m_field != m_columns.size())
            fail(QStringLiteral("row of %1 has %2 fields instead of %3")
                     .arg(QLatin1String(m_name)).arg(m_field).arg(m_columns.size()));
        m_data += '\n';
        m_field = 0;
        // m_rows counts what is waiting for the next flush and is reset by clear(). m_total counts
        // every row ever ended and feeds the summary.
        ++m_rows;
        ++m_total;
    }

    QString statement() const
    {
        QStringList columns;
        for (const char *c : m_columns)
            columns << QLatin1String(c);
        // The column order here is the order in which each row's fields must be appended.
        return QStringLiteral("COPY %1 (%2) FROM STDIN").arg(QLatin1String(m_name), columns.join(QLatin1Char(',')));
    }
    const std::string &data() const { return m_data; }
    qint64 pendingRows() const { return m_rows; }
    qint64 totalRows() const { return m_total; }
    void clear()
    {
        m_data.clear();
        m_rows = 0;
    }

private:
    const char *m_name;
    std::vector<const char *> m_columns;
    std::string m_data;
    size_t m_field = 0;
    qint64 m_rows = 0;
    qint64 m_total = 0;
};

class CopyWriter {
public:
    explicit CopyWriter(db::Connection &connection)
    {
        // A null native handle means the connection is not backed by libpq, and COPY needs libpq.
        m_connection = connection.native();
        if (!m_connection)
            fail(QStringLiteral("the database connection is not a PostgreSQL connection"));
    }

    // Streams the table's pending rows and clears them.
    void flush(CopyTable &table)
    {
        // Nothing to send: no COPY statement is issued for an empty batch.
        if (table.pendingRows() == 0)
            return;
        const QString statement = table.statement();
        PGresult *result = PQexec(m_connection, statement.toUtf8().constData());
        // The server must enter COPY IN mode before any data is sent. Any other status is raised
        // with the statement text.
        const bool started = PQresultStatus(result) == PGRES_COPY_IN;
        if (!started)
            raise(result, statement);
        PQclear(result);
        const std::string &data = table.data();
        constexpr size_t chunk = 1 << 20;
        // Data goes out in pieces of 1 MiB, which keeps each length within the int that
        // PQputCopyData takes.
        for (size_t at = 0; at < data.size(); at += chunk)
            if (PQputCopyData(m_connection, data.data() + at, static_cast<int>(std::min(chunk, data.size() - at))) != 1)
                fail(QString::fromUtf8(PQerrorMessage(m_connection)));
        if (PQputCopyEnd(m_connection, nullptr) != 1)
            fail(QString::fromUtf8(PQerrorMessage(m_connection)));
        PGresult *failed = nullptr;
        // Results are drained until none is left, so the connection is idle again. The first
        // failing result is kept for the error and every other result is freed.
        while ((result = PQgetResult(m_connection))) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed)
                failed = result;
            else
                PQclear(result);
        }
        if (failed)
            raise(failed, statement);
        // Pending rows are cleared only after the server accepted them. On a throw they stay in
        // the table.
        table.clear();
    }

private:
    [[noreturn]] void raise(PGresult *result, const QString &statement)
    {
        // The error is built before the result is freed, because it reads from that result.
        const db::Error error = db::LibpqError(m_connection, result, statement);
        if (result)
            PQclear(result);
        throw error;
    }

    PGconn *m_connection = nullptr;
};

// ---------------------------------------------------------------------------
// Code values the rules give a meaning to.
// ---------------------------------------------------------------------------
const std::vector<std::string> kHoldingTypes = {"631", "632", "711", "799"};
// Unit types that get an election, a term and D30 leadership rows in UnitRows.
const std::vector<std::string> kLeadershipTypes = {"111", "121", "123", "131", "132", "133", "134", "14", "141",
                                                    "142", "143", "144", "145", "611", "621", "631", "632"};
// Education levels for which PersonRows records no degree.
const std::vector<std::string> kNoDegreeLevels = {"22", "23", "2C", "2D", "4", "41", "44", "47", "6", "7", "8", "9"};

bool isOneOf(const std::string &code, const std::vector<std::string> &codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Front-line kinds that fit a work post (the code filter of A9831): the
// first matching prefix decides; "only" lists allowed codes, else excluded.
struct FrontLineFilter {
    const char *postPrefix;
    bool only;
    std::vector<std::string> codes;
};
// Example: a post "0113" matches "011" first, so front-line kinds 1, 2, 3, 4 and 6 are excluded. A
// post starting with "4" may take only kind 9. A post matching no prefix keeps every kind.
const std::vector<FrontLineFilter> kFrontLineFilters = {
    {"011", false, {"1", "2", "3", "4", "6"}}, {"012", false, {"1", "2", "3", "4", "6"}},
    {"02", false, {"2", "5", "6"}},           {"03", false, {"2", "6"}},
    {"1", false, {"1", "5", "6"}},            {"2", false, {"2", "5"}},
    {"4", true, {"9"}},                       {"6", true, {"9"}},
};

// Enterprise types that fit an economic type (the code filter of D1664).
struct EnterpriseFilter {
    std::vector<std::string> economicTypes;
    std::vector<std::string> excluded;
};
// Unlike the front-line filters, every filter whose economic types contain the drawn type removes
// its codes.
const std::vector<EnterpriseFilter> kEnterpriseFilters = {
    {{"11", "12"}, {"12", "142", "17", "171", "172", "173", "174", "23", "33"}},
    {{"15"}, {"11", "141", "151", "17", "171", "172", "173", "174", "23", "33"}},
    {{"21"}, {"11", "12", "151", "23", "33"}},
    {{"22"}, {"1", "33"}},
    {{"23"}, {"1", "23"}},
};

// ---------------------------------------------------------------------------
// The unit tree.
// ---------------------------------------------------------------------------
struct Unit {
    std::string code;
    std::string parentCode;
    std::string name;
    std::string type;
    std::string workplace; // the unit's D16 name, and its persons' A0162
    // Index of the parent in the builder's vector, -1 for the top unit.
    int parent = -1;
    // Doubles as the counter that gives the next child its sortId and code section.
    int children = 0;
    int sortId = 0;
    Day founded = 0;
    // Running sortid counters for the unit's members and applicants, raised as persons are
    // written.
    qint64 memberSort = 0;
    qint64 applicantSort = 0;
};

class UnitTreeBuilder {
public:
    // Splits the D01.D0121 types into those that hold persons and all others, which are used for
    // committees. Each side must offer at least one code.
    UnitTreeBuilder(const CodeCatalogue &codes, Random &random, Day today)
        : m_types(codes("D01.D0121")), m_random(random), m_today(today)
    {
        m_holding = m_types.only(kHoldingTypes);
        if (m_holding.empty())
            fail(QStringLiteral("code table ZB50 offers none of the unit types that hold persons (631, 632, 711, 799)"));
        m_committees = m_types.where([](const std::string &c) { return !isOneOf(c, kHoldingTypes); });
        if (m_committees.empty())
            fail(QStringLiteral("code table ZB50 offers no unit type for committees"));
    }

    std::vector<Unit> build(int count, const std::string &topCode)
    {
        m_city = m_random.pick(kCities);
        const int rest = count - 1;
        // Example count = 100: rest is 99, second is 99/40 = 2, third is max(1, 97/9) = 10, and
        // the remaining 87 are leaves. With count = 2 there are no middle levels and the single
        // leaf hangs directly under the top unit. With count = 4 there is one second-level unit
        // and two leaves.
        const int second = rest >= 3 ? std::clamp(rest / 40, 1, 999) : 0;
        const int third = rest - second >= 3 ? std::max(1, (rest - second) / 9) : 0;
        const int leaves = rest - second - third;

        // The top unit is added first, so it is index 0, which parentAmong() returns for an empty
        // candidate list.
        add(-1, m_committees.firstOf({"121"}).empty() ? m_committees.any(m_random) : std::string("121"), topCode);
        std::vector<int> seconds, thirds, branches;
        for (int i = 0; i < second; ++i)
            seconds.push_back(add(0, m_committees.prefer(m_random, 95, {"131", "142", "144", "145"})));
        for (int i = 0; i < third; ++i)
            thirds.push_back(add(parentAmong(seconds), m_committees.prefer(m_random, 95, {"611", "621"})));
        // Leaves go under the third level when there is one, else under the second, else under the
        // top unit.
        const std::vector<int> &branchParents = !thirds.empty() ? thirds : seconds;
        for (int i = 0; i < leaves; ++i) {
            std::string type = m_holding.prefer(m_random, 85, {"631"});
            // A group (711) drawn before any branch exists is turned into the first of 631, 632 or
            // 799 the table has. It stays 711 only when none of them exists.
            if (type == "711" && branches.empty() && !m_holding.firstOf({"631", "632", "799"}).empty())
                type = m_holding.firstOf({"631", "632", "799"});
            // A group joins an existing branch (631 or 632); other leaves join the chosen level
            // above.
            const int parent = type == "711" && !branches.empty() ? parentAmong(branches) : parentAmong(branchParents);
            const int unit = add(parent, type);
            if (type == "631" || type == "632")
                branches.push_back(unit);
        }
        // The units are moved out, leaving the builder with an empty tree.
        return std::move(m_units);
    }

private:
    // Picks a parent with room left, so each code section stays between 001 and 999. It tries 100
    // random candidates first, then scans them in order, and fails only when every candidate is
    // full.
    int parentAmong(const std::vector<int> &candidates)
    {
        if (candidates.empty())
            return 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int index = m_random.pick(candidates);
            if (m_units[static_cast<size_t>(index)].children < 999)
                return index;
        }
        for (const int index : candidates)
            if (m_units[static_cast<size_t>(index)].children < 999)
                return index;
        fail(QStringLiteral("too many units for a tree of three-character code sections"));
    }

    int add(int parent, const std::string &type, const std::string &topCode = {})
    {
        Unit unit;
        unit.parent = parent;
        unit.type = type;
        // The top unit takes the free top code and a founding day between 1950 and 1985.
        if (parent < 0) {
            unit.code = topCode;
            unit.sortId = 1;
            const int year = m_random.between(1950, 1985);
            const int month = m_random.between(1, 12);
            unit.founded = dayOf(year, month, m_random.between(1, 28));
        } else {
            // up refers into m_units and is used only before the push_back below, which may
            // reallocate the vector.
            Unit &up = m_units[static_cast<size_t>(parent)];
            unit.sortId = ++up.children;
            char section[16];
            // Child 7 of "001" gets the code "001.007".
            std::snprintf(section, sizeof section, ".%03d", unit.sortId);
            unit.code = up.code + section;
            unit.parentCode = up.code;
            // Founded 30 days to 20 years after its parent, but no later than three years before
            // the reference day.
            unit.founded = std::min(up.founded + m_random.between(30, 20 * 365), m_today - 3 * 365);
        }
        name(unit);
        m_units.push_back(unit);
        return static_cast<int>(m_units.size()) - 1;
    }

    void name(Unit &unit)
    {
        // Both draws happen for every unit, even when the type does not use them, so the sequence
        // of draws does not depend on the type.
        const std::string district = m_random.pick(kDistricts);
        const std::string institution = district + "区" + m_random.pick(kInstitutions);
        // Branches and groups have no workplace of their own and take their parent's. Persons
        // later carry it as A0162.
        const std::string inherited = unit.parent >= 0 ? m_units[static_cast<size_t>(unit.parent)].workplace : std::string();
        const std::string &t = unit.type;
        if (unit.parent < 0) {
            unit.name = "中共" + m_city + (t == "121" ? std::string("市委员会") : "市" + t + "党组织");
            unit.workplace = m_city + "市委机关";
        } else if (t == "131") {
            unit.name = "中共" + m_city + "市" + district + "区委员会";
            unit.workplace = m_city + "市" + district + "区委机关";
        } else if (t == "142") {
            unit.name = "中共" + m_city + "市直属机关工作委员会";
            unit.workplace = m_city + "市直属机关";
        } else if (t == "144") {
            unit.name = "中共" + m_city + "市国有企业工作委员会";
            unit.workplace = m_city + "市国有资产监督管理委员会";
        } else if (t == "145") {
            unit.name = "中共" + m_city + "市教育工作委员会";
            unit.workplace = m_city + "市教育局";
        } else if (t == "611") {
            unit.name = "中共" + m_city + "市" + institution + "委员会";
            unit.workplace = m_city + "市" + institution;
        } else if (t == "621") {
            unit.name = m_city + "市" + institution + "党总支";
            unit.workplace = m_city + "市" + institution;
        } else if (t == "631") {
            unit.name = "第" + chineseNumber(unit.sortId) + "党支部";
            unit.workplace = inherited;
        } else if (t == "632") {
            unit.name = "第" + chineseNumber(unit.sortId) + "联合党支部";
            unit.workplace = inherited;
        } else if (t == "711") {
            unit.name = "第" + chineseNumber(unit.sortId) + "党小组";
            unit.workplace = inherited;
        } else if (t == "799") {
            // A 799 unit is itself a workplace, so its name is built from the workplace.
            unit.workplace = m_city + "市" + institution;
            unit.name = unit.workplace + "（未建党组织）";
        } else {
            unit.name = "中共" + m_city + "市" + institution + "党组织";
            unit.workplace = m_city + "市" + institution;
        }
    }

    CodeList m_types;
    CodeList m_holding;
    CodeList m_committees;
    Random &m_random;
    Day m_today;
    std::string m_city;
    std::vector<Unit> m_units;
};

// ---------------------------------------------------------------------------
// Rows of the units: D01, one D16 workplace each, D30 leadership members.
// ---------------------------------------------------------------------------
class UnitRows {
public:
    // Methods exclude code 9. An empty list means leadership rows get no method, no expected count
    // and no present count.
    UnitRows(const CodeCatalogue &codes, NamePool &names, Random &random, Day today)
        : m_codes(codes), m_names(names), m_random(random), m_today(today),
          m_methods(codes("D01.D0174").where([](const std::string &c) { return c != "9"; }))
    {
    }

    void write(const Unit &unit, CopyTable &d01, CopyTable &d16, CopyTable &d30)
    {
        const bool leadership = isOneOf(unit.type, kLeadershipTypes);
        const bool branch = unit.type == "631" || unit.type == "632";
        std::string method, elected, termEnd, expected, present;
        if (leadership) {
            method = m_methods.empty() ? std::string() : m_methods.any(m_random);
            // Units whose type starts with 6 serve three-year terms, the others five.
            const int term = unit.type[0] == '6' ? 3 : 5;
            // The earliest election day is one day after the term length before the reference day,
            // so every term is still running. With a five-year term, an election anywhere from
            // that day up to today ends after today.
            const Day from = std::max(unit.founded, addYears(m_today, -term) + 1);
            const Day electedDay = from + static_cast<Day>(m_random.below(static_cast<quint64>(m_today - from + 1)));
            elected = ymd(electedDay);
            termEnd = ymd(addYears(electedDay, term));
            // Present is at most a tenth below expected: expected 150 gives present 135 to 150.
            if (!method.empty()) {
                const int expect = m_random.between(15, 200);
                expected = std::to_string(expect);
                present = std::to_string(expect - m_random.between(0, expect / 10));
            }
        }
        std::string evaluationStart, evaluationEnd;
        if (branch) {
            // A branch's evaluation ends 10–300 days before the reference day and starts 3–20 days
            // earlier.
            const Day end = m_today - m_random.between(10, 300);
            evaluationEnd = ymd(end);
            evaluationStart = ymd(end - m_random.between(3, 20));
        }
        const std::string phone = telephone(m_random);
        const std::string fax = leadership ? telephone(m_random) : std::string();
        // These 18 fields follow the d01 column list in generate(). C++17 evaluates the operands
        // of a << chain from left to right, so the random draws here happen in this order. Empty
        // values, such as the top unit's parent code, are written as NULL.
        d01 << unit.code << unit.name << unit.type << m_codes("D01.D0123").prefer(m_random, 90, {"1"})
            << ymd(unit.founded) << elected << termEnd << method << expected << present << evaluationStart
            << evaluationEnd << address() << std::to_string(m_random.between(100000, 899999)) << phone
            << fax
            << unit.parentCode << qint64(unit.sortId);
        d01.endRow();

        writeWorkplace(unit, d16);
        if (leadership)
            writeLeaders(unit, elected, d30);
    }

    // Also used for persons' addresses, so its draws interleave with PersonRows' draws.
    std::string address()
    {
        std::string text = m_random.pick(kCities) + "市";
        text += m_random.pick(kDistricts) + "区";
        text += m_random.pick(kRoads);
        return text + std::to_string(m_random.between(1, 300)) + "号";
    }

private:
    void writeWorkplace(const Unit &unit, CopyTable &d16)
    {
        const std::string nature = m_codes("D16.D1631").any(m_random);
        // Natures 11, 21 and 41 are not treated as enterprises and get no economic type,
        // enterprise type or size. Nature 11 prefers industries starting with S.
        const bool enterprise = nature != "11" && nature != "21" && nature != "41";
        const CodeList &industries = m_codes("D16.D1634");
        const CodeList publicSector = industries.startingWith("S");
        const std::string industry = nature == "11" && !publicSector.empty() ? publicSector.any(m_random)
                                                                             : industries.any(m_random);
        std::string economic, enterpriseType, size;
        if (enterprise) {
            economic = m_codes("D16.D1660").any(m_random);
            CodeList types = m_codes("D16.D1664");
            for (const EnterpriseFilter &filter : kEnterpriseFilters)
                if (isOneOf(economic, filter.economicTypes))
                    types = types.where([&](const std::string &c) { return !isOneOf(c, filter.excluded); });
            // Filtering may leave nothing, in which case the enterprise type is NULL.
            enterpriseType = types.empty() ? std::string() : types.any(m_random);
            size = m_codes("D16.D1661").any(m_random);
        }
        // Picks one D1671 code from the unit type. If the table lacks that code the field is NULL.
        const std::string organised =
            m_codes("D16.D1671").firstOf({unit.type == "611"   ? "1"
                                          : unit.type == "621" ? "2"
                                          : unit.type == "632" ? "4"
                                          : unit.type == "799" ? "5"
                                                               : "3"});
        // Young people and workers are each at most half the staff, and technicians at most staff
        // minus workers. With staff 100 and workers 30, technicians are 0 to 70, so workers plus
        // technicians never exceed the staff.
        const int staff = m_random.between(20, 2000);
        const int young = m_random.between(0, staff / 2);
        const int workers = m_random.between(0, staff / 2);
        const int technicians = m_random.between(0, staff - workers);
        d16 << unit.code << unit.workplace << m_codes("D16.D1624").any(m_random) << nature << industry << economic
            << enterpriseType << size << m_codes("D16.D1699").firstOf({"1"}) << organised << qint64(staff)
            << qint64(young) << qint64(workers) << qint64(technicians) << qint64(1);
        d16.endRow();
    }

    void writeLeaders(const Unit &unit, const std::string &elected, CopyTable &d30)
    {
        const CodeList posts = m_codes("D30.D3007").startingWith("H");
        // Without any H code no leadership rows are written for the unit.
        if (posts.empty())
            return;
        // The first, second and third member take their wanted post when the table has it, else
        // any H code. Position decides the title suffix: secretary, deputy, member.
        const std::vector<std::string> wanted = unit.type[0] == '1'  ? std::vector<std::string>{"H01", "H02", "H03"}
                                                : unit.type == "621" ? std::vector<std::string>{"H06", "H09", "H09"}
                                                                     : std::vector<std::string>{"H07", "H08", "H09"};
        const int count = m_random.between(1, 3);
        for (int i = 0; i < count; ++i) {
            const std::string post = posts.firstOf({wanted[static_cast<size_t>(i)]}).empty()
                                         ? posts.any(m_random)
                                         : wanted[static_cast<size_t>(i)];
            // Nine fields in the order of the d30 column list. The two empty strings become NULL.
            d30 << unit.code << std::string("第" + chineseNumber(m_random.between(1, 12)) + "届")
                << m_names.name(m_random) << post << std::string(unit.name + (i == 0 ? "书记" : i == 1 ? "副书记" : "委员"))
                << std::string() << elected << std::string() << qint64(i + 1);
            d30.endRow();
        }
    }

    const CodeCatalogue &m_codes;
    NamePool &m_names;
    Random &m_random;
    Day m_today;
    CodeList m_methods;
};

// ---------------------------------------------------------------------------
// Persons: A01 with A08, A98, C01 and, for members, C02 and C03, all in the
// order of dates the field rules and the status derivation expect.
// ---------------------------------------------------------------------------
class PersonRows {
public:
    // The append order in each write function below must follow these column lists.
    struct Tables {
        CopyTable a01{"a01", {"a0000", "a0101", "akky", "a0104", "a0107a", "a0107", "a0111", "a0117", "a0184",
                              "a0134", "a0141", "a0144", "a0162", "a0121", "a0124", "a0181", "a0193", "a0159",
                              "a0160", "sortid"}};
        CopyTable a08{"a08", {"a0000", "a0801", "a0837", "a0804", "a0807", "a0851", "a0854"}};
        CopyTable a98{"a98", {"a0000", "a9801", "a9804", "a9811", "a9814", "a9821", "a9831"}};
        CopyTable c01{"c01", {"a0000", "c0101", "c0104", "c0177", "c0181", "c0184", "c0187", "c0122", "c0123",
                              "c0124"}};
        CopyTable c02{"c02", {"a0000", "c0201a", "c0201", "c0211", "c0257", "c0217", "c0218"}};
        CopyTable c03{"c03", {"a0000", "c0301", "c0304", "c0307"}};
        std::vector<CopyTable *> all() { return {&a01, &a08, &a98, &c01, &c02, &c03}; }
    };

    // Several initialisers read members initialised just before them (m_han from m_nation,
    // m_studentPosts from m_posts, m_none from m_otherParty). This works only because the
    // declarations at the end of the class follow the same order.
    PersonRows(const CodeCatalogue &codes, NamePool &names, UnitRows &unitRows, Random &random, Day today,
               std::vector<Unit> &units, qint64 expected)
        : m_names(names), m_unitRows(unitRows), m_random(random), m_today(today), m_units(units),
          m_status(codes("A01.A0159")), m_sex(codes("A01.A0104")), m_nativePlace(codes("A01.A0111")),
          m_nation(codes("A01.A0117")), m_han(m_nation.only({"01"})), m_otherParty(codes("A01.A0141")),
          m_education(codes("A08.A0801")), m_educationKind(codes("A08.A0837")), m_fullTime(m_educationKind.only({"1"})),
          m_degrees(codes("A08.A0851")), m_posts(codes("A98.A9811")), m_studentPosts(m_posts.startingWith("3")),
          m_retiredPosts(m_posts.startingWith("5")),
          m_workingPosts(m_posts.where([](const std::string &c) { return c[0] != '3' && c[0] != '5'; })),
          m_newClass(codes("A98.A9821")), m_notNewClass(m_newClass.only({"9"})), m_frontLine(codes("A98.A9831")),
          m_joinType(codes("C02.C0211").require("111")), m_confirmation(codes("C02.C0218").firstOf({"11"})),
          m_developed(codes("C03.C0307").require("001")), m_transfers(codes("C03.C0307").startingWith("1")),
          m_none(m_otherParty.firstOf({"12"})), m_league(m_otherParty.firstOf({"03"}))
    {
        // Codes the status mix and the sex field write directly must exist, so a missing one fails
        // before any person is written.
        for (const char *s : {"1", "2", "3", "4", "5"})
            m_status.require(s);
        m_sex.require("1");
        m_sex.require("2");
        // Each unit that holds persons gets a random weight from 1 to 4. Weights 3, 1 and 4 give
        // the totals 3, 4 and 8, so the first unit draws 3 of 8 persons.
        for (size_t i = 0; i < units.size(); ++i)
            if (isOneOf(units[i].type, kHoldingTypes)) {
                m_holding.push_back(static_cast<int>(i));
                // Branches differ in size.
                m_holdingWeights.push_back((m_holdingWeights.empty() ? 0 : m_holdingWeights.back())
                                           + 1 + random.below(4));
            }
        // Persons were requested but no unit can take them.
        if (m_holding.empty() && expected > 0)
            fail(QStringLiteral("the unit tree has no unit that can hold persons"));
        // Identity numbers begin with a county-level division code.
        for (const std::string &code : codes("C09.C0911").codes())
            if (code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos
                && code.compare(4, 2, "00") != 0)
                m_addresses.push_back(code);
        // The loop above keeps six-digit codes whose last two digits are not 00. When none
        // qualifies, every person gets this one fixed code.
        if (m_addresses.empty())
            m_addresses.push_back("110101");
        m_identities.reserve(static_cast<size_t>(expected));
        // Weights line up with m_education.codes() by index. Levels not listed weigh 1.
        static const std::map<std::string, int> educationWeights = {
            {"21", 30}, {"22", 20}, {"12", 8}, {"11", 2}, {"6", 10}, {"41", 6}, {"7", 5}, {"2B", 3}};
        for (const std::string &code : m_education.codes()) {
            const auto w = educationWeights.find(code);
            m_educationWeights.push_back(w == educationWeights.end() ? 1 : w->second);
        }
        // Levels not listed get the degree code 999, filtered like the others to what the degree
        // table has. 999 later gets no degree date.
        static const std::map<std::string, std::vector<std::string>> degrees = {
            {"11", {"2"}}, {"12", {"31", "32"}}, {"1B", {"31"}}, {"21", {"4"}}};
        for (const std::string &level : m_education.codes()) {
            if (isOneOf(level, kNoDegreeLevels))
                continue;
            const auto d = degrees.find(level);
            m_degreeOfLevel[level] = m_degrees.only(d == degrees.end() ? std::vector<std::string>{"999"} : d->second);
        }
        // Each working post's allowed front-line kinds are computed once here, so writeWork() can
        // look up any working post with at().
        for (const std::string &post : m_workingPosts.codes()) {
            CodeList kinds = m_frontLine;
            for (const FrontLineFilter &filter : kFrontLineFilters)
                if (post.rfind(filter.postPrefix, 0) == 0) {
                    // A keep-list (only = true) keeps the listed codes and an exclude-list keeps
                    // the others. Only the first matching prefix applies, because of the break.
                    kinds = kinds.where([&](const std::string &c) { return isOneOf(c, filter.codes) == filter.only; });
                    break;
                }
            m_frontLineOfPost[post] = kinds;
        }
    }

    // Status mix per thousand: applicants "1" 80, "2" 70, "3" 50;
    // probationary "4" 40; full members "5" 760.
    void write(Tables &t)
    {
        // Draw 1–80 gives status 1, 81–150 gives 2, 151–200 gives 3, 201–240 gives 4 and the rest
        // gives 5. For example, 220 is a probationary member who is not a full member.
        const int draw = m_random.between(1, 1000);
        const char *status = draw <= 80 ? "1" : draw <= 150 ? "2" : draw <= 200 ? "3" : draw <= 240 ? "4" : "5";
        const bool member = draw > 200;
        const bool full = draw > 240;
        Unit &unit = randomUnit();
        const bool male = m_random.percent(member ? 70 : 55);
        const int age = full ? m_random.between(23, 85) : member ? m_random.between(22, 35) : m_random.between(21, 40);
        // Birth falls 1–364 days before the birthday in the reference year, so the person has just
        // completed age years.
        const Day birth = addYears(m_today, -age) - m_random.between(1, 364);
        // One generated key ties the person's rows in every table together.
        const std::string key = guid(m_random);

        // Education comes first, because the work start is derived from the graduation day.
        const Education education = writeEducation(t.a08, key, birth, age);
        const Day workStart = writeWork(t.a98, key, birth, age, male, education, unit);

        Day joined = 0;
        // Full members joined at least 21*366 days after birth and at least 400 days before the
        // reference day, which leaves room for confirmation 365–395 days after joining. The
        // youngest age, 23, always leaves that range non-empty. Probationary members joined 70–330
        // days ago.
        if (member)
            joined = full ? birth + m_random.between(21 * 366, static_cast<int>(m_today - 400 - birth))
                          : m_today - m_random.between(70, 330);
        // A quarter of the members joined elsewhere and were transferred in.
        const bool transferred = member && !m_transfers.empty() && m_random.percent(25);
        // The origin is a second weighted draw and may be the same unit.
        const Unit &origin = transferred ? randomUnit() : unit;
        writeApplication(t.c01, key, status, joined, origin);
        if (member)
            writeMembership(t, key, full, joined, unit, origin, transferred);

        const auto [name, initials] = m_names.person(m_random, male);
        // League membership applies only to non-members aged up to 28 when the league code exists.
        // Everyone else gets the code 12, or NULL if the table lacks it.
        const bool league = !member && age <= 28 && !m_league.empty() && m_random.percent(60);
        // Members and applicants count separately within each unit, each starting at 1.
        const qint64 sort = member ? ++unit.memberSort : ++unit.applicantSort;
        std::string dues;
        if (member) {
            const int yuan = m_random.between(2, 300);
            char amount[16];
            // yuan 25 with tenth 3 gives "25.30". Non-members pay no dues and get NULL.
            std::snprintf(amount, sizeof amount, "%d.%d0", yuan, m_random.between(0, 9));
            dues = amount;
        }
        std::string mobile = "1";
        // "1", then one of 3, 5 or 8, then nine digits: eleven digits in all.
        mobile += "358"[m_random.below(3)];
        mobile += digits(m_random, 9);
        std::string police = m_random.pick(kCities) + "市公安局";
        police += m_random.pick(kDistricts) + "分局";
        // Twenty fields in a01's column order. The birth day fills two columns. The left-to-right
        // evaluation of the chain fixes the order of the draws, including the identity number's.
        t.a01 << key << name << initials << m_sex.require(male ? "1" : "2") << ymd(birth) << ymd(birth)
              << m_nativePlace.any(m_random) << pick(m_nation, m_han, 90) << identity(birth, male)
              << (workStart ? ymd(workStart) : std::string()) << (league ? m_league : m_none)
              << (league ? ymd(addYears(birth, m_random.between(14, 16))) : std::string()) << unit.workplace
              << m_unitRows.address() << mobile << police << dues << m_status.require(status) << unit.code << sort;
        t.a01.endRow();
    }

private:
    struct Education {
        Day graduated;
        bool student;
    };

    // Branch weights make some units fill faster than others.
    Unit &randomUnit() { return m_units[static_cast<size_t>(m_holding[m_random.weighted(m_holdingWeights)])]; }

    // One of the preferred codes with the given chance, else any code.
    const std::string &pick(const CodeList &all, const CodeList &preferred, int chance)
    {
        return !preferred.empty() && m_random.percent(chance) ? preferred.any(m_random) : all.any(m_random);
    }

    static int graduationAge(const std::string &level)
    {
        // Only the first character of the level decides.
        switch (level[0]) {
        case '1': return 26;
        case '2': return 22;
        case '4': return 19;
        case '7': return 15;
        case '8': return 12;
        default: return 18;
        }
    }
    static int studyYears(const std::string &level)
    {
        if (level[0] == '8')
            return 6;
        // Levels starting with 2, except the four listed, take four years. Levels starting with 8
        // take six years, and the rest take three.
        return level[0] == '2' && !isOneOf(level, {"22", "23", "2C", "2D"}) ? 4 : 3;
    }

    // The highest education; a young person may still be studying, having
    // finished senior school.
    Education writeEducation(CopyTable &a08, const std::string &key, Day birth, int age)
    {
        // A student is possible only at age 24 or younger, when student posts exist and level 6
        // exists, and then half the time. A student's level is always 6.
        const bool student = age <= 24 && !m_studentPosts.empty() && m_education.has("6") && m_random.percent(50);
        std::vector<quint64> cumulative;
        quint64 total = 0;
        for (size_t i = 0; i < m_education.codes().size(); ++i) {
            const std::string &code = m_education.codes()[i];
            // A level fits when its graduation age plus two years is reached. At age 23, levels
            // graduating at 22 or 26 are out and those at 19 or younger fit.
            const bool fits = student ? code == "6" : graduationAge(code) + 2 <= age;
            total += fits ? static_cast<quint64>(m_educationWeights[i]) : 0;
            cumulative.push_back(total);
        }
        // No level fits this age, so the run fails.
        if (total == 0)
            fail(QStringLiteral("code table ZB64 has no education level for a person aged %1").arg(age));
        const std::string &level = m_education.codes()[m_random.weighted(cumulative)];
        // Graduation is in July of birth year + graduation age (+0 or 1), and entry is in
        // September, studyYears earlier. Born 1990 with level 21: graduated 2012 or 2013, entered
        // four years before.
        const int year = yearOf(birth) + graduationAge(level) + m_random.between(0, 1);
        const Day graduated = dayOf(year, 7, m_random.between(1, 10));
        const Day entered = dayOf(year - studyYears(level), 9, m_random.between(1, 5));
        std::string degree;
        // Levels without a degree have no map entry, and levels whose candidate degrees the table
        // lacks have an empty list. Both get no degree.
        const auto fitting = m_degreeOfLevel.find(level);
        if (fitting != m_degreeOfLevel.end() && !fitting->second.empty())
            degree = fitting->second.any(m_random);
        // The degree date is the graduation day, except for no degree or code 999.
        a08 << key << level << pick(m_educationKind, m_fullTime, 80) << ymd(entered) << ymd(graduated) << degree
            << (degree.empty() || degree == "999" ? std::string() : ymd(graduated));
        a08.endRow();
        return {graduated, student};
    }

    // The current post; returns the day work began (0 for a student).
    Day writeWork(CopyTable &a98, const std::string &key, Day birth, int age, bool male, const Education &education,
                  const Unit &unit)
    {
        // Retirement starts at 60 for men and 55 for women, and only applies if retired posts
        // exist.
        const bool retired = age >= (male ? 60 : 55) && !m_retiredPosts.empty();
        Day started = 0, postStart;
        std::string post, description, frontLine;
        if (education.student) {
            post = m_studentPosts.any(m_random);
            // Students start their post 40–70 days after finishing senior school and have no work
            // start day, so A0134 is NULL.
            postStart = education.graduated + m_random.between(40, 70);
            description = unit.workplace + "学生";
        } else {
            // Work begins 30–150 days after graduation. The fit rule of graduationAge + 2 keeps
            // this before the reference day.
            started = education.graduated + m_random.between(30, 150);
            if (retired) {
                post = m_retiredPosts.any(m_random);
                // A retired person's post starts on the birthday that reaches the retirement age.
                postStart = addYears(birth, male ? 60 : 55);
                description = "原" + unit.workplace + m_random.pick(kPosts);
            } else {
                post = m_workingPosts.any(m_random);
                // Uniform from the work start up to the day before the reference day; this needs
                // the start to lie before the reference day.
                postStart = started + static_cast<Day>(m_random.below(static_cast<quint64>(m_today - started)));
                description = unit.workplace + m_random.pick(kPosts);
                // Only working posts get a front-line kind, drawn from the list computed for the
                // post.
                const CodeList &kinds = m_frontLineOfPost.at(post);
                frontLine = kinds.empty() ? std::string() : kinds.any(m_random);
            }
        }
        // Seven fields; the empty third one is NULL. New-class code 9 is preferred 85 times in
        // 100.
        a98 << key << ymd(postStart) << std::string() << post << description << pick(m_newClass, m_notNewClass, 85)
            << frontLine;
        a98.endRow();
        return started;
    }

    // The stages of the application; a member's branch meeting is his
    // joining day.
    void writeApplication(CopyTable &c01, const std::string &key, const std::string &status, Day joined,
                          const Unit &origin)
    {
        Day applied = 0, activist = 0, target = 0;
        // Each stage is counted back from the next one, so the dates always rise in order.
        if (status == "1") {
            applied = m_today - m_random.between(10, 300);
        } else {
            if (status == "2") {
                activist = m_today - m_random.between(10, 300);
            } else {
                // Status 3 became a target 10–200 days ago, and members 60–300 days before
                // joining. In both cases they became an activist 365–450 days earlier and applied
                // 30–180 days before that. Example: target at today−100, activist at today−500,
                // applied around today−590.
                target = status == "3" ? m_today - m_random.between(10, 200) : joined - m_random.between(60, 300);
                activist = target - m_random.between(365, 450);
            }
            applied = activist - m_random.between(30, 180);
        }
        std::string contacts, trained, result;
        // Only those who reached the activist stage have contacts, and half of them have a
        // training date and result.
        if (activist) {
            contacts = m_names.name(m_random);
            contacts += "、" + m_names.name(m_random);
            if (m_random.percent(50)) {
                // Training follows the activist day within 300 days when a target day exists, else
                // anywhere up to the reference day.
                trained = ymd(activist + m_random.between(1, target ? 300 : static_cast<int>(m_today - activist)));
                result = m_random.percent(80) ? "合格" : "优秀";
            }
        }
        // Ten fields. The origin unit is where the application was made. The day after joining is
        // 10–60 days later, and it is written only for members.
        c01 << key << ymd(applied) << origin.code << (activist ? ymd(activist) : std::string())
            << (target ? ymd(target) : std::string()) << (joined ? ymd(joined) : std::string())
            << (joined ? ymd(joined + m_random.between(10, 60)) : std::string()) << contacts << trained << result;
        c01.endRow();
    }

    void writeMembership(Tables &t, const std::string &key, bool full, Day joined, const Unit &unit,
                         const Unit &origin, bool transferred)
    {
        // The joining day fills two columns. Only full members get a confirmation day, 365–395
        // days after joining, and the confirmation code.
        t.c02 << key << ymd(joined) << ymd(joined) << m_joinType << origin.code
              << (full ? ymd(joined + 365 + m_random.between(0, 30)) : std::string())
              << (full ? m_confirmation : std::string());
        t.c02.endRow();
        // A transferred member entered this unit between 30 days after joining and the day before
        // the reference day. Every member joined at least 70 days ago, so that range is never
        // empty.
        const Day entered =
            transferred ? joined + 30 + static_cast<Day>(m_random.below(static_cast<quint64>(m_today - joined - 30)))
                        : joined;
        t.c03 << key << unit.code << ymd(entered) << (transferred ? m_transfers.any(m_random) : m_developed);
        t.c03.endRow();
    }

    std::string identity(Day birth, bool male)
    {
        // The address is chosen once per person, so retries change only the sequence.
        const std::string &address = m_random.pick(m_addresses);
        for (;;) {
            // An odd sequence for men and an even one for women, from 0 to 999.
            const int sequence = m_random.between(0, 499) * 2 + (male ? 1 : 0);
            std::string id = identityNumber(address, birth, sequence);
            // The check character follows from the first 17 digits, so keeping those unique keeps
            // whole numbers unique among this run's identity numbers.
            if (m_identities.insert(std::stoull(id.substr(0, 17))).second)
                return id;
        }
    }

    NamePool &m_names;
    UnitRows &m_unitRows;
    Random &m_random;
    Day m_today;
    std::vector<Unit> &m_units;
    CodeList m_status, m_sex, m_nativePlace, m_nation, m_han, m_otherParty;
    CodeList m_education, m_educationKind, m_fullTime, m_degrees;
    CodeList m_posts, m_studentPosts, m_retiredPosts, m_workingPosts, m_newClass, m_notNewClass, m_frontLine;
    std::string m_joinType, m_confirmation, m_developed;
    CodeList m_transfers;
    std::string m_none, m_league;
    std::vector<int> m_educationWeights;
    std::map<std::string, CodeList> m_degreeOfLevel;
    std::map<std::string, CodeList> m_frontLineOfPost;
    std::vector<int> m_holding;
    std::vector<quint64> m_holdingWeights;
    std::vector<std::string> m_addresses;
    std::unordered_set<quint64> m_identities;
};

// The first free top-level code, so that a second tree never collides.
std::string freeTopCode(db::Connection &connection)
{
    std::set<QString> used;
    // Only the first section of each existing unit code counts, e.g. "001.007" takes "001".
    db::Query query(connection, QStringLiteral("SELECT DISTINCT split_part(trim(d0107), '.', 1) FROM d01"));
    query.exec();
    while (query.next())
        used.insert(query.text(0));
    // Codes are three digits with leading zeros, from 001 to 999. The lowest free one wins.
    for (int n = 1; n <= 999; ++n) {
        const QString code = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!used.count(code))
            return code.toStdString();
    }
    fail(QStringLiteral("every top-level unit code is taken"));
}

// Rows per flush: every 20000 units or persons the buffered tables are streamed, which bounds the
// memory the buffers use.
constexpr qint64 kBatch = 20000;

} // namespace

DemoDataGenerator::DemoDataGenerator(db::Connection &connection) : m_connection(connection) {}

DemoDataSummary DemoDataGenerator::generate(const DemoDataOptions &options, const Progress &progress)
{
    if (options.units < 2)
        fail(QStringLiteral("demo data needs at least 2 units (a top unit and a branch)"));
    if (options.persons < 0)
        fail(QStringLiteral("the number of persons cannot be negative"));
    // Without a reference day the current date is used, so equal seeds on different days give
    // different dates.
    const QDate reference = options.referenceDay.isValid() ? options.referenceDay : QDate::currentDate();
    // Progress goes out first, then cancellation is checked. Cancellation is therefore noticed
    // only at these points, once per batch.
    const auto report = [&](const QString &text, int percent) {
        if (progress)
            progress(text, percent);
        if (m_cancelled)
            throw DemoDataCancelled();
    };
    m_cancelled = false;

    db::LongRunning longRunning(m_connection);
    // Every row and the ANALYZE statements run in this one transaction, committed only at the end.
    // A failure or a cancellation leaves before the commit.
    db::Transaction transaction(m_connection);
    // Existing units block the run unless the caller asks to add beside them. freeTopCode() then
    // keeps the new tree apart.
    const qint64 existing = m_connection.scalar(QStringLiteral("SELECT count(*) FROM d01")).toLongLong();
    if (existing > 0 && !options.addToExistingUnits)
        fail(QStringLiteral("the database already holds %1 unit(s); demo data goes into a database without units, "
                            "so that it is never mistaken for real records (add it beside them on purpose with --force)")
                 .arg(existing));
    report(QStringLiteral("reading code tables and the pinyin dictionary"), 0);
    const CodeCatalogue codes(m_connection);
    NamePool names(m_connection);
    const std::string topCode = freeTopCode(m_connection);

    // Every draw from here on comes from this one generator, in a fixed order.
    Random random(options.seed);
    const Day today = reference.toJulianDay();
    // The whole tree exists before any row is written, because persons are later spread over its
    // units.
    std::vector<Unit> units = UnitTreeBuilder(codes, random, today).build(options.units, topCode);

    CopyWriter writer(m_connection);
    // These column lists must match the field order in UnitRows::write().
    CopyTable d01("d01", {"d0107", "d0101", "d0121", "d0123", "d0144", "d0171", "d0177", "d0174", "d0178", "d0179",
                          "d0181", "d0184", "d0191", "d0192", "d0193", "d0194", "d0127", "sortid"});
    CopyTable d16("d16", {"d0107", "d1601a", "d1624", "d1631", "d1634", "d1660", "d1664", "d1661", "d1699", "d1671",
                          "d1691", "d1692", "d1694", "d1697", "sortid"});
    CopyTable d30("d30", {"d0107", "d3001", "d3004", "d3007", "d3011", "d3014", "d3017", "d3021", "sortid"});
    UnitRows unitRows(codes, names, random, today);
    for (size_t i = 0; i < units.size(); ++i) {
        unitRows.write(units[i], d01, d16, d30);
        // Flushes every kBatch units and after the last one. Unit progress runs from 1 to 5
        // percent: 1 + 4 * done / total.
        if ((i + 1) % kBatch == 0 || i + 1 == units.size()) {
            for (CopyTable *table : {&d01, &d16, &d30})
                writer.flush(*table);
            report(QStringLiteral("units %1 of %2").arg(i + 1).arg(units.size()), 1 + static_cast<int>(4 * (i + 1) / units.size()));
        }
    }

    DemoDataSummary summary;
    // PersonRows raises the units' sort counters. D01 was already written, so this does not change
    // any unit row.
    PersonRows persons(codes, names, unitRows, random, today, units, options.persons);
    PersonRows::Tables tables;
    for (qint64 i = 0; i < options.persons; ++i) {
        persons.write(tables);
        // The loop runs only when persons is at least 1, so the division below is defined. Person
        // progress runs from 5 to 98 percent.
        if ((i + 1) % kBatch == 0 || i + 1 == options.persons) {
            for (CopyTable *table : tables.all())
                writer.flush(*table);
            report(QStringLiteral("persons %1 of %2").arg(i + 1).arg(options.persons),
                   5 + static_cast<int>(93 * (i + 1) / options.persons));
        }
    }

    report(QStringLiteral("updating the planner statistics"), 98);
    // The planner statistics are refreshed before the commit.
    for (const char *table : {"d01", "d16", "d30", "a01", "a08", "a98", "c01", "c02", "c03"})
        m_connection.exec(QStringLiteral("ANALYZE %1").arg(QLatin1String(table)));
    transaction.commit();

    summary.topUnit = QString::fromStdString(topCode);
    summary.units = static_cast<int>(units.size());
    // Each member has exactly one c02 row, so that table's total is the member count.
    summary.members = tables.c02.totalRows();
    summary.applicants = options.persons - summary.members;
    summary.rows = d01.totalRows() + d16.totalRows() + d30.totalRows();
    for (CopyTable *table : tables.all())
        summary.rows += table->totalRows();
    // The final message goes to progress directly, not through report(), so a cancellation after
    // the commit is no longer acted on.
    if (progress)
        progress(QStringLiteral("%1 units, %2 members, %3 applicants, %4 rows")
                     .arg(summary.units).arg(summary.members).arg(summary.applicants).arg(summary.rows), 100);
    return summary;
}

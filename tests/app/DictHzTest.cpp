// The pinyin dictionary T_DICT_HZ of the standard database: one row per
// character with the plain pinyin of its most frequent reading, from which the
// spelling initials of names are made.
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "support/TestCluster.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

class DictHzTest : public DatabaseTest {
protected:
    // HZPY of one character, looked up case-insensitively; empty when absent.
    QString hzpy(const QString &hz)
    {
        db::Query query(db(), QStringLiteral("SELECT hzpy FROM t_dict_hz WHERE upper(hz) = upper(:hz)"));
        query.bind(QStringLiteral(":hz"), hz).exec();
        return query.next() ? query.text(0) : QString();
    }
};

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

TEST_F(DictHzTest, CommonCharactersHaveTheirMostFrequentReading)
{
    struct Case {
        const char *hz;
        const char *hzpy;
    };
    const std::vector<Case> cases = {
        {"张", "zhang"},
        {"王", "wang"},
        {"李", "li"},
        {"刘", "liu"},
        {"陈", "chen"},
        {"杨", "yang"},
        {"欧", "ou"},
        {"阳", "yang"},
        {"赵", "zhao"},
        {"黄", "huang"},
        {"周", "zhou"},
        {"吴", "wu"},
        {"徐", "xu"},
        {"孙", "sun"},
        {"马", "ma"},
        {"胡", "hu"},
        {"郭", "guo"},
        {"何", "he"},
        {"高", "gao"},
        {"林", "lin"},
        // ü is written "v".
        {"吕", "lv"},
        {"女", "nv"},
        {"绿", "lv"},
        {"略", "lve"},
        {"律", "lv"},
        // Several readings: the most frequent one, not the surname reading.
        {"行", "xing"},
        {"长", "chang"},
        {"重", "zhong"},
        {"单", "dan"},
        {"了", "le"},
        // Words of unit and code names.
        {"党", "dang"},
        {"委", "wei"},
        {"支", "zhi"},
        {"部", "bu"},
        {"〇", "ling"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8(hzpy(QString::fromUtf8(c.hz))), c.hzpy) << c.hz;
}

TEST_F(DictHzTest, EveryRowIsOneCharacterWithPlainLowerCasePinyin)
{
    EXPECT_GE(db().scalar(QStringLiteral("SELECT count(*) FROM t_dict_hz")).toInt(), 6763);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM t_dict_hz WHERE hzpy !~ '^[a-z]+$'")).toInt(), 0)
        << db().scalar(QStringLiteral("SELECT string_agg(hz || '=' || hzpy, ' ') FROM "
                                      "(SELECT * FROM t_dict_hz WHERE hzpy !~ '^[a-z]+$' LIMIT 20) bad"))
               .toString()
               .toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM t_dict_hz WHERE char_length(hz) <> 1")).toInt(), 0);
    // Row by row in Qt too: each value is plain ASCII letters and each
    // character can be written to the GBK files the system exchanges.
    static const QRegularExpression plain(QStringLiteral("^[a-z]+$"));
    db::Query query(db(), QStringLiteral("SELECT hz, hzpy FROM t_dict_hz ORDER BY hz"));
    query.exec();
    int rows = 0;
    QStringList bad;
    while (query.next()) {
        ++rows;
        const QString hz = query.value(0).toString();
        const QString py = query.value(1).toString();
        bool encodable = true;
        try {
            encodable = gbk::encode(hz).size() == 2;
        } catch (const gbk::EncodingError &) {
            encodable = false;
        }
        if (!encodable || !plain.match(py).hasMatch())
            bad << hz + QLatin1Char('=') + py;
    }
    EXPECT_GE(rows, 6763);
    EXPECT_TRUE(bad.isEmpty()) << bad.mid(0, 20).join(QLatin1Char(' ')).toStdString();
}

TEST_F(DictHzTest, EveryGb2312CharacterHasARow)
{
    // GB2312 levels 1 and 2: rows 0xB0-0xF7, cells 0xA1-0xFE; five codes at
    // the end of row 0xD7 are unassigned.
    QStringList characters;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const char bytes[] = {char(lead), char(trail)};
            const QString hz = gbk::decode(QByteArray(bytes, 2));
            if (hz.size() == 1 && hz.at(0).unicode() >= 0x4E00 && hz.at(0).unicode() <= 0x9FFF)
                characters << hz;
        }
    }
    ASSERT_EQ(characters.size(), 6763);
    ASSERT_EQ(characters.first(), QStringLiteral("啊"));
    ASSERT_EQ(characters.last(), QStringLiteral("齄"));

    db::Query query(db(),
        QStringLiteral("SELECT c FROM unnest(string_to_array(:list, ',')) AS c "
                       "WHERE NOT EXISTS (SELECT 1 FROM t_dict_hz WHERE hz = c) ORDER BY c"));
    query.bind(QStringLiteral(":list"), characters.join(QLatin1Char(','))).exec();
    QStringList missing;
    while (query.next())
        missing << query.value(0).toString();
    EXPECT_TRUE(missing.isEmpty()) << missing.size()
                                   << " missing: " << missing.mid(0, 50).join(QString()).toStdString();
}

} // namespace

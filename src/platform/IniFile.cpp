/*
 * Reads an INI file into a list of lines and records whether it was GBK, UTF-8, or UTF-8 with a
 * byte-order mark. value and setValue search and edit those lines in place, and save writes them
 * back in the recorded encoding. load must come before editing and saving; otherwise the list
 * starts empty and save writes only the edited lines. Lookups walk section headers from the top
 * and read only the lines inside a section's block.
 */
#include "platform/IniFile.h"

#include "platform/AppError.h"
#include "platform/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <stdexcept>

namespace {
bool isSectionLine(const QString &line) { return line.trimmed().startsWith(QLatin1Char('[')); }

QString sectionName(const QString &line)
{
    QString t = line.trimmed();
    const int end = t.indexOf(QLatin1Char(']'));
    // For "[Main]" the closing bracket is at 5, so mid(1, 4) gives "Main". With no "]", the name
    // is the rest of the line after "[".
    return t.mid(1, end < 0 ? -1 : end - 1).trimmed();
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// The text when the bytes are well-formed UTF-8.
std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The byte-order marks of encodings we do not read; UTF-32 first, as its
// little-endian mark begins with UTF-16's.
const char *unreadEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)) || bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return "UTF-32";
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return "UTF-16";
    return nullptr;
}

bool isAscii(const QByteArray &bytes)
{
    // Pure ASCII reads the same as GBK or UTF-8, so load keeps such a file as GBK.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

bool IniFile::exists() const { return QFileInfo::exists(m_path); }

void IniFile::load()
{
    m_lines.clear();
    // These are reset before the existence check, so a missing file loads as no lines and will be
    // saved as GBK.
    m_encoding = Encoding::Gbk;
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw svc::TAppError(svc::TErrorKind::File, QStringLiteral("无法读取配置文件“%1”：%2").arg(m_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QString text;
    auto refuse = [&](const QString &encoding) {
        throw svc::TAppError(svc::TErrorKind::Encoding,
            QStringLiteral("配置文件“%1”的编码是%2，无法读取；请存为GBK编码").arg(m_path, encoding));
    };
    if (const char *other = unreadEncoding(bytes)) {
        refuse(QLatin1String(other));
    } else if (bytes.startsWith(kUtf8Bom)) {
        // A mark read as GBK would hide the first section behind it.
        const auto utf8 = strictUtf8(QByteArrayView(bytes).sliced(kUtf8Bom.size()));
        // refuse always throws, so the lines below run only when the bytes after the mark decoded
        // as UTF-8.
        if (!utf8)
            refuse(QStringLiteral("带字节顺序标记（BOM）但内容不是有效UTF-8的文本"));
        m_encoding = Encoding::Utf8WithBom;
        text = *utf8;
    } else if (const auto utf8 = isAscii(bytes) ? std::nullopt : strictUtf8(bytes)) {
        // Chinese text in GBK is almost never well-formed UTF-8, while UTF-8
        // read as GBK turns every Chinese value into other characters.
        m_encoding = Encoding::Utf8;
        text = *utf8;
    } else {
        // Pure ASCII, and any bytes that are not well-formed UTF-8, end here and are read as GBK.
        text = gbk::decode(bytes);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    // "a\r\nb\r\n" becomes "a\nb\n" and splits into a, b and an empty last entry. Dropping that
    // entry matters because save ends every line with CRLF, so a round trip adds no blank line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

void IniFile::save() const
{
    // Encode first: a value GBK cannot hold must not truncate the file. A
    // UTF-8 file stays UTF-8, with its mark if it had one.
    const QString text = m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QByteArray bytes = m_encoding == Encoding::Gbk ? gbk::encode(text)
        : m_encoding == Encoding::Utf8                   ? text.toUtf8()
                                                         : kUtf8Bom + text.toUtf8();
    QSaveFile file(m_path);
    // commit is what replaces the file, so a failed open or a short write leaves the old file in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw svc::TAppError(svc::TErrorKind::File, QStringLiteral("无法写入配置文件“%1”：%2").arg(m_path, file.errorString()));
}

int IniFile::findSection(const QString &section, int from) const
{
    // Header names compare without case. A later block of the same section is found by passing
    // from just past the earlier header.
    for (int i = from; i < m_lines.size(); ++i)
        if (isSectionLine(m_lines[i]) && sameName(sectionName(m_lines[i]), section))
            return i;
    return -1;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    for (int i = sectionLine + 1; i < m_lines.size() && !isSectionLine(m_lines[i]); ++i) {
        const QString &line = m_lines[i];
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines that start with "=". Lines whose trimmed text starts with ";" are
        // comments even when they hold "=".
        if (eq > 0 && !line.trimmed().startsWith(QLatin1Char(';')) && sameName(line.left(eq).trimmed(), key))
            return i;
    }
    return -1;
}

int IniFile::findKeyInSection(const QString &section, const QString &key) const
{
    for (int s = findSection(section); s >= 0; s = findSection(section, s + 1))
        if (const int k = findKey(s, key); k >= 0)
            return k;
    return -1;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const int k = findKeyInSection(section, key);
    if (k < 0)
        return std::nullopt;
    const QString &line = m_lines[k];
    // The value is everything after the first "=", untrimmed: "Port = 5432" gives " 5432", and
    // "Url=a=b" gives "a=b".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    return value(section, key).value_or(fallback);
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + value;
    int s = findSection(section);
    if (s < 0) {
        // A missing section goes at the end of the file, its header followed by the key.
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(line);
        return;
    }
    const int k = findKeyInSection(section, key);
    if (k >= 0) {
        // The whole line is replaced, so any spacing the old line had around "=" is not kept.
        m_lines[k] = line;
        return;
    }
    int end = s + 1;
    while (end < m_lines.size() && !isSectionLine(m_lines[end]))
        ++end;
    // Keep trailing blank lines of the section after the new key.
    while (end > s + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    // The key goes into the first block even when the section appears again later. For "[A]",
    // "x=1", "", "[B]", the scan stops at 3 and steps back over the blank to 2, so the new line
    // lands after x=1.
    m_lines.insert(end, line);
}

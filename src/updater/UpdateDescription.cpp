/*
 * Reads update.xml into a small tree of Nodes, then copies the Information, Path, Copy and
 * DataBase parts into a TUpdateDescription. Write produces the same layout again through a
 * QSaveFile, so a failed write leaves the old file in place. Items keep their parameters as
 * ColType/text pairs, which Param and SetParam reach without regard to case. MergeByKind puts an
 * editor's per-kind lists back into the original order of database items.
 */
#include "updater/UpdateDescription.h"

#include "packages/PackageError.h"
#include "packages/XmlText.h"
#include "updater/UpdateError.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>
#include <vector>

namespace updater {

namespace {

// The document as a small tree: the description is a few dozen elements.
struct Node {
    QString Name;
    QXmlStreamAttributes Attributes;
    // Holds all character data directly inside the element, including the whitespace between its
    // children. That is why ChildText trims.
    QString Text;
    std::vector<std::unique_ptr<Node>> Children;

    // Returns the first child with that name; later duplicates are never reached.
    const Node *Child(const QString &name) const
    {
        for (const auto &child : Children)
            if (child->Name == name)
                return child.get();
        return nullptr;
    }
    QString ChildText(const QString &name) const
    {
        const Node *child = Child(name);
        return child ? child->Text.trimmed() : QString();
    }
};

std::unique_ptr<Node> parse(const QString &text, QString *error)
{
    QXmlStreamReader xml(text);
    std::unique_ptr<Node> root;
    // Stack of elements not yet closed. The raw pointers stay valid after their unique_ptr moves
    // into a parent, because each Node stays where it was allocated on the heap.
    std::vector<Node *> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<Node>();
            node->Name = xml.name().toString();
            node->Attributes = xml.attributes();
            Node *raw = node.get();
            if (open.empty())
                root = std::move(node);
            else
                open.back()->Children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::Characters:
            // Text outside the root element has no open node and is dropped.
            if (!open.empty())
                open.back()->Text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    // After any reader error, the partly built tree is discarded. The error names the line where
    // reading stopped.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("第%1行：%2").arg(xml.lineNumber()).arg(xml.errorString());
        return nullptr;
    }
    return root;
}

// Every child becomes an item whatever its element name. Only children named Col become
// parameters. A missing Copy or DataBase element (a null parent) gives an empty list.
QList<TUpdateItem> items(const Node *parent)
{
    QList<TUpdateItem> result;
    if (!parent)
        return result;
    for (const auto &child : parent->Children) {
        TUpdateItem item;
        item.Element = child->Name;
        if (!child->Attributes.isEmpty())
            item.Kind = child->Attributes.first().value().toString();
        for (const auto &col : child->Children)
            if (col->Name == QLatin1String("Col"))
                item.Cols.append({col->Attributes.value(QLatin1String("ColType")).toString(), col->Text.trimmed()});
        result.append(item);
    }
    return result;
}

} // namespace

QString TUpdateItem::Param(const QString &name) const
{
    for (const auto &[type, value] : Cols)
        if (type.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void TUpdateItem::SetParam(const QString &name, const QString &value)
{
    // Overwrites the first match in place, keeping its ColType's original spelling. Only when
    // there is no match is a new pair appended under the given name.
    for (auto &[type, text] : Cols)
        if (type.compare(name, Qt::CaseInsensitive) == 0) {
            text = value;
            return;
        }
    Cols.append({name, value});
}

// Each failure returns an empty description with Loaded false. A file that cannot be opened, a
// DecodeXmlDocument error and a parse error each set error to their own reason.
TUpdateDescription TUpdateDescription::Read(const QString &path, QString *error)
{
    TUpdateDescription description;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return description;
    }
    std::unique_ptr<Node> root;
    try {
        root = parse(packages::DecodeXmlDocument(file.readAll()), error);
    } catch (const packages::TPackageError &e) {
        if (error)
            *error = e.message();
        return description;
    }
    if (!root)
        return description;
    // Loaded means the XML parsed. The four sections are each optional; a missing one leaves its
    // fields empty.
    description.Loaded = true;
    if (const Node *information = root->Child(QStringLiteral("Information"))) {
        description.ExeTitle = information->ChildText(QStringLiteral("ExeTitle"));
        description.Bmp = information->ChildText(QStringLiteral("Bmp"));
        description.Ico = information->ChildText(QStringLiteral("Ico"));
        description.Remarks = information->ChildText(QStringLiteral("Remarks"));
        description.DatabaseVersion = information->ChildText(QStringLiteral("DatabaseVersion"));
        description.SelfVersion = information->ChildText(QStringLiteral("SelfVersion"));
    }
    if (const Node *registry = root->Child(QStringLiteral("Path"))) {
        description.RegRoot = registry->ChildText(QStringLiteral("RegRoot"));
        description.RegPath = registry->ChildText(QStringLiteral("RegPath"));
        description.RegKey = registry->ChildText(QStringLiteral("RegKey"));
    }
    description.CopyItems = items(root->Child(QStringLiteral("Copy")));
    const Node *database = root->Child(QStringLiteral("DataBase"));
    // An empty DataBase element still sets HasDataBase. TUpdateRun then still runs its version
    // check even though no item is applied.
    description.HasDataBase = database != nullptr;
    description.DataItems = items(database);
    return description;
}

void TUpdateDescription::Write(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TUpdateError(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // The root is always written as Update, although Read accepts a root of any name.
    xml.writeStartElement(QStringLiteral("Update"));
    xml.writeStartElement(QStringLiteral("Information"));
    xml.writeTextElement(QStringLiteral("ExeTitle"), ExeTitle);
    xml.writeTextElement(QStringLiteral("Bmp"), Bmp);
    xml.writeTextElement(QStringLiteral("Ico"), Ico);
    xml.writeTextElement(QStringLiteral("Remarks"), Remarks);
    xml.writeTextElement(QStringLiteral("DatabaseVersion"), DatabaseVersion);
    xml.writeTextElement(QStringLiteral("SelfVersion"), SelfVersion);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Path"));
    xml.writeTextElement(QStringLiteral("RegRoot"), RegRoot);
    xml.writeTextElement(QStringLiteral("RegPath"), RegPath);
    xml.writeTextElement(QStringLiteral("RegKey"), RegKey);
    xml.writeEndElement();
    const auto writeItems = [&xml](const QString &element, const QList<TUpdateItem> &list) {
        xml.writeStartElement(element);
        for (const TUpdateItem &item : list) {
            xml.writeStartElement(item.Element.isEmpty() ? QStringLiteral("Item") : item.Element);
            // Only a Type attribute is written, even when Kind is empty. A Kind that Read took
            // from an attribute of another name comes back under Type.
            xml.writeAttribute(QStringLiteral("Type"), item.Kind);
            for (const auto &[type, value] : item.Cols) {
                xml.writeStartElement(QStringLiteral("Col"));
                xml.writeAttribute(QStringLiteral("ColType"), type);
                xml.writeCharacters(value);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    };
    writeItems(QStringLiteral("Copy"), CopyItems);
    // An empty DataBase element that was read in is written again, so HasDataBase survives a
    // read/write round trip.
    if (HasDataBase || !DataItems.isEmpty())
        writeItems(QStringLiteral("DataBase"), DataItems);
    xml.writeEndElement();
    xml.writeEndDocument();
    // hasError also covers failed writes to the device. If commit is never reached, QSaveFile
    // discards its temporary file.
    if (xml.hasError() || !file.commit())
        throw TUpdateError(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
}

// Items whose kind has an entry in byKind are replaced in place, in order, from that kind's list.
// Originals beyond the list's length are dropped, and surplus list items go at the end. For
// example, [s1, f, s2, s3] with ("s", [X, Y]) gives [X, f, Y]. With ("s", [X, Y, Z]), [s1, f]
// gives [X, f, Y, Z].
QList<TUpdateItem> MergeByKind(
    const QList<TUpdateItem> &original, const QList<QPair<QString, QList<TUpdateItem>>> &byKind)
{
    QHash<QString, qsizetype> taken;
    QList<TUpdateItem> merged;
    for (const TUpdateItem &item : original) {
        const auto edited =
            std::find_if(byKind.cbegin(), byKind.cend(), [&item](const auto &kind) { return kind.first == item.Kind; });
        if (edited == byKind.cend()) {
            merged.append(item);
            continue;
        }
        // The first use of a kind inserts a counter of 0. The closing loop later starts each
        // kind's remainder from that counter.
        qsizetype &next = taken[item.Kind];
        if (next < edited->second.size())
            merged.append(edited->second.at(next++));
    }
    for (const auto &[kind, items] : byKind)
        for (qsizetype i = taken.value(kind); i < items.size(); ++i)
            merged.append(items.at(i));
    return merged;
}

} // namespace updater

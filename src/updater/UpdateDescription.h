// "update.xml": what an update package holds. Below a root of any name it
// has the elements Information, Path, Copy and DataBase; every item under Copy
// and DataBase carries its parameters as <Col ColType="NAME">value</Col>.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace updater {

// One child of Copy or DataBase.
struct TUpdateItem {
    QString Element; // the element's own name
    QString Kind; // the value of its first attribute
    QList<QPair<QString, QString>> Cols; // ColType and text, in document order

    // The first Col whose ColType equals name without regard to case; empty when none.
    QString Param(const QString &name) const;
    void SetParam(const QString &name, const QString &value);
};

struct TUpdateDescription {
    static constexpr const char *FileName = "update.xml";

    QString ExeTitle;
    QString Bmp;
    QString Ico;
    QString Remarks;
    QString DatabaseVersion;
    QString SelfVersion;
    QString RegRoot;
    QString RegPath;
    QString RegKey;
    QList<TUpdateItem> CopyItems;
    QList<TUpdateItem> DataItems;
    bool HasDataBase = false; // the DataBase element is present
    bool Loaded = false; // the file was read and has a root

    // Reads the file; a missing or unreadable file leaves everything empty
    // and error set to the reason.
    static TUpdateDescription Read(const QString &path, QString *error = nullptr);
    // Writes the file (UTF-8) through a temporary file; throws TUpdateError.
    void Write(const QString &path) const;

    int ProgressTotal() const { return CopyItems.size() + DataItems.size(); }
};

// The database items again after an editor changed them kind by kind: each
// kept item in its old place, taken in order from its kind's list, the new
// ones of each kind after them, kind by kind in the order given; items of other kinds stay where they were.
QList<TUpdateItem> MergeByKind(
    const QList<TUpdateItem> &original, const QList<QPair<QString, QList<TUpdateItem>>> &byKind);

} // namespace updater

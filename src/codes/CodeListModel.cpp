/*
 * Serves a shared, const TCodeList as a flat table with code, name and spelling columns. The model
 * starts with an empty list, so m_list is never null. SetList resets views only when the entries
 * actually change.
 */
#include "codes/CodeListModel.h"

namespace codes {

TCodeListModel::TCodeListModel(QObject *parent)
    : QAbstractTableModel(parent), m_list(std::make_shared<const TCodeList>())
{
}

void TCodeListModel::SetList(TCodeListPtr list)
{
    // The same entries again change nothing a view shows; a reset would drop
    // the view's current and pending indexes (an open drop-down's pick).
    if (list && (list == m_list || list->Items() == m_list->Items())) {
        m_list = std::move(list);
        return;
    }
    beginResetModel();
    m_list = list ? std::move(list) : std::make_shared<const TCodeList>();
    endResetModel();
}

// Flat table: a valid parent has no rows.
int TCodeListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_list->Count(); }

int TCodeListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TCodeListModel::data(const QModelIndex &index, int role) const
{
    // The display and edit roles give the same field text; every other role gives nothing.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TCodeItem &item = m_list->At(index.row());
    switch (index.column()) {
    case CodeColumn:
        return item.Code;
    case NameColumn:
        return item.Text;
    case SpellingColumn:
        return item.Spelling;
    default:
        return {};
    }
}

QVariant TCodeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CodeColumn:
        return QStringLiteral("代码");
    case NameColumn:
        return QStringLiteral("名称");
    case SpellingColumn:
        return QStringLiteral("拼音简码");
    default:
        return {};
    }
}

} // namespace codes

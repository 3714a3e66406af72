/*
 * Adds three buttons to an information sheet and answers them; the sheet is this object's QObject
 * parent. On every tab change (PgCtrlTableOnChange), updateButtons shows the move buttons only for
 * multi-record sets that have a SORTID column. The extract button appears only when that set is
 * D30. Both actions first ask the sheet to save pending edits, then work through the connection
 * and report any TAppError through the UI service.
 */
#include "units/ui/OrgSheetExtras.h"

#include "metadata/DBTable.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "units/LeaderExtraction.h"
#include "forms/PostErrors.h"
#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"
#include "units/RowOrder.h"
#include "forms/ui/InforAggregateSheet.h"
#include "units/ui/LeaderList.h"

#include <QPushButton>

namespace {

// Table name of the leadership members' set, compared with the current set's table name.
const QString Leaders = QStringLiteral("D30");

// The button's parent is the sheet, so the sheet owns and deletes it; AddButton places it among
// the sheet's buttons.
QPushButton *extraButton(TfmInforAggregateSheet &sheet, const QString &text, const QString &name)
{
    auto *button = new QPushButton(text, &sheet);
    button->setObjectName(name);
    sheet.AddButton(button);
    return button;
}

} // namespace

TOrgSheetExtras::TOrgSheetExtras(TfmInforAggregateSheet &sheet, db::Connection &connection, IUiService &ui)
    : QObject(&sheet), m_sheet(sheet), m_connection(connection), m_ui(ui)
{
    m_extract = extraButton(sheet, QStringLiteral("提取成员"), QStringLiteral("BtnExtractMembers"));
    m_up = extraButton(sheet, QStringLiteral("上  移"), QStringLiteral("BtnMoveUp"));
    m_down = extraButton(sheet, QStringLiteral("下  移"), QStringLiteral("BtnMoveDown"));
    // Leaders come from the members' posts, not from an empty row.
    sheet.DisableOwnAdd(Leaders);
    connect(m_extract, &QPushButton::clicked, this, &TOrgSheetExtras::ExtractMembers);
    connect(m_up, &QPushButton::clicked, this, &TOrgSheetExtras::MoveUp);
    connect(m_down, &QPushButton::clicked, this, &TOrgSheetExtras::MoveDown);
    connect(&sheet, &TfmInforAggregateSheet::PgCtrlTableOnChange, this, &TOrgSheetExtras::updateButtons);
    // Run once so the buttons match the tab shown at construction, before any change signal
    // arrives.
    updateButtons();
}

void TOrgSheetExtras::updateButtons()
{
    const records::TRecordSet *set = m_sheet.CurrentSet();
    // Only sets kept in order (SORTID) can move their rows.
    const bool ordered = set && !set->Table().IsSingleRecord && set->ColumnIndex(QStringLiteral("SORTID")) >= 0;
    // Because of short-circuiting, ordered is true only when set is non-null, so the dereference
    // is guarded.
    m_extract->setVisible(ordered && set->TableName() == Leaders);
    m_up->setVisible(ordered);
    m_down->setVisible(ordered);
}

bool TOrgSheetExtras::move(int step)
{
    records::TRecordSet *set = m_sheet.CurrentSet();
    // When AskToSave returns false the move is abandoned, so no row moves under pending edits.
    if (!set || !m_sheet.AskToSave())
        return false;
    try {
        // MoveRow's result counts as a move only when it is zero or more.
        return records::MoveRow(m_connection, *set, step) >= 0;
    } catch (const svc::TAppError &error) { // the row-changed message too
        svc::ShowError(m_ui, error);
    }
    return false;
}

bool TOrgSheetExtras::ExtractMembers()
{
    records::TRecordSet *set = m_sheet.CurrentSet();
    // The unit is the key of the sheet's loaded data. With no data the key is empty, which stops
    // the extraction below.
    const QString unit = m_sheet.Data() ? m_sheet.Data()->Key() : QString();
    if (!set || set->TableName() != Leaders || unit.isEmpty() || !m_sheet.AskToSave())
        return false;
    try {
        TfrmLeaderList list(records::ReadLeaderCandidates(m_connection, unit), m_ui, &m_sheet);
        // Whatever the list window returns from Execute goes straight to AddLeaders. Its messages
        // are then shown one by one.
        const records::TExtractionResult result = records::AddLeaders(m_connection, unit, list.Execute());
        for (const QString &message : result.messages)
            m_ui.information(message);
        // The set is reopened for the unit only when rows were added, so the tab shows the new
        // members.
        if (result.added > 0)
            set->Open(m_connection, unit);
        return result.added > 0;
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return false;
    }
}

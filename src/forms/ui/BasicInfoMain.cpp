/*
 * Dialog that shows a record list above the sheet of the chosen record, inside a vertical
 * splitter. SetSQLBuilder loads the list and selects its first row. Each change of the current row
 * goes through QryInfoListAfterScroll, which asks the sheet to leave the shown record before it
 * loads the new one. m_shownKey holds the key the sheet shows and is the state that sorting,
 * delete-all and the column settings all check against. A failed leave sends the list back to that
 * key.
 */
#include "forms/ui/BasicInfoMain.h"

#include "metadata/CustomStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "query/SQLBuilder.h"
#include "query/SQLManager.h"
#include "forms/RecordEditor.h"
#include "forms/RecordListModel.h"
#include "forms/ui/InformationList.h"
#include "forms/ui/SetInfoItem.h"

#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

TFmBasicInfoMain::TFmBasicInfoMain(const TSheetContext &context, const meta::TCustomBusiness &business,
                                   QWidget *parent)
    : QDialog(parent), m_context(context), m_business(business)
{
    setObjectName(QStringLiteral("FmBasicInfoMain"));
    setWindowTitle(business.Caption);
    m_list = new TInformationList(this);
    m_list->setObjectName(QStringLiteral("InformationList"));
    // Records are edited in the sheet, never in the list cells.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows = new records::TRecordListModel(context.connection, &context.codeTables, this);
    m_rows->setObjectName(QStringLiteral("QryInfoList"));
    m_sheet = new TfmInforAggregateSheet(context, this);
    m_sheet->SetBusiness(business);

    m_body = new QSplitter(Qt::Vertical, this);
    m_body->addWidget(m_list);
    m_body->addWidget(m_sheet);
    // The sheet, at index 1, gets the larger share of any extra height.
    m_body->setStretchFactor(1, 2);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_body);

    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFmBasicInfoMain::InformationListTitleClick);
    connect(m_sheet, &TfmInforAggregateSheet::Saved, this, &TFmBasicInfoMain::RefreshAfterSave);
    connect(m_rows, &records::TRecordListModel::FetchFailed, this, [this](const QString &message) {
        m_context.ui.warning(message);
    });
}

void TFmBasicInfoMain::SetSQLBuilder(const query::TSQLBuilder &builder)
{
    // A statement that fails is only warned about; the list is still wired up and row 0 selected.
    try {
        m_rows->SetBuilder(builder);
    } catch (const std::exception &error) {
        const auto *dbError = dynamic_cast<const db::Error *>(&error);
        m_context.ui.warning(dbError ? dbError->message() : QString::fromLocal8Bit(error.what()));
    }
    // The list gets its model and the row-change connection only on the first call; later builders
    // reuse the same model.
    if (!m_list->model()) {
        m_list->SetGridModel(m_rows);
        connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TFmBasicInfoMain::QryInfoListAfterScroll);
    }
    SelectRow(0);
}

void TFmBasicInfoMain::SelectRow(int row)
{
    // The cell in A0101 becomes current when the list shows that column, otherwise the cell in
    // column 0; an out-of-range row, such as row 0 of an empty list, moves nothing.
    if (row >= 0 && row < m_rows->rowCount())
        m_list->setCurrentIndex(m_rows->index(row, std::max(0, m_list->ColumnOf(QStringLiteral("A0101")))));
    // The handler is called directly because setting the same current row emits no
    // currentRowChanged, and the sheet must still follow, for example after a new statement. A
    // second call after a real move finds the key already shown and returns.
    QryInfoListAfterScroll();
}

void TFmBasicInfoMain::QryInfoListAfterScroll()
{
    const int row = m_list->currentIndex().row();
    const QString key = m_rows->KeyAt(row);
    m_sheet->SetListHasRows(m_rows->rowCount() > 0);
    // Moving onto the record already shown does nothing.
    if (key == m_shownKey && !key.isEmpty())
        return;
    // LeaveRecord is asked only when a record is shown; it may save, and a save can refresh the
    // list through RefreshAfterSave.
    if (!m_shownKey.isEmpty() && !m_sheet->LeaveRecord()) {
        // The save failed: the list goes back to the record being edited.
        // Once the click that moved it is over: the view selects the clicked
        // row after telling the new current one, so going back at once would
        // leave the clicked row highlighted.
        QMetaObject::invokeMethod(this, &TFmBasicInfoMain::ShowEditedRow, Qt::QueuedConnection);
        return;
    }
    // The key is checked again because the save may already have led to this key being shown.
    if (key == m_shownKey && !key.isEmpty()) // the refresh after a save showed it
        return;
    // The key is recorded before loading, so scroll calls made during the load see it as shown.
    m_shownKey = key;
    m_sheet->LoadRecord(key);
}

void TFmBasicInfoMain::ShowEditedRow()
{
    const int row = m_rows->RowOfKey(m_shownKey);
    // Nothing is done when the edited record is no longer in the list or is already current.
    if (row < 0 || row == m_list->currentIndex().row())
        return;
    // Back on the shown key: the scroll handler has nothing to ask.
    m_list->setCurrentIndex(m_rows->index(row, std::max(0, m_list->currentIndex().column())));
}

void TFmBasicInfoMain::InformationListTitleClick(int column)
{
    // The key is taken before sorting, so the same record can be found again in the new order.
    const QString key = m_shownKey;
    try {
        m_rows->SortByColumn(column);
    } catch (const std::exception &error) {
        m_context.ui.warning(QString::fromLocal8Bit(error.what()));
    }
    m_list->horizontalHeader()->setSortIndicatorShown(true);
    m_list->horizontalHeader()->setSortIndicator(column, m_rows->SortDescending() ? Qt::DescendingOrder
                                                                                    : Qt::AscendingOrder);
    try {
        // A key the sorted list no longer has falls back to row 0.
        SelectRow(std::max(0, m_rows->LocateKey(key)));
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_context.ui, error);
    }
}

bool TFmBasicInfoMain::DeleteAllInformation()
{
    const int row = m_list->currentIndex().row();
    const QString key = m_rows->KeyAt(row);
    if (key.isEmpty())
        return false;
    // A PartyOrg record is named by D0101, any other by A0101; the key serves as the name when
    // that column is not listed.
    const QString nameField = m_business.BusinessType == QLatin1String("PartyOrg") ? QStringLiteral("D0101")
                                                                                    : QStringLiteral("A0101");
    const int nameColumn = m_rows->ColumnOf(nameField);
    const QString name = nameColumn < 0 ? key : m_rows->index(row, nameColumn).data().toString();
    records::TRecordEditor editor(m_context.connection, m_context.ui, m_context.hooks);
    if (!editor.DeleteAllInformation(key, name, m_business.BusinessType))
        return false;
    m_rows->Refresh();
    // The shown key is cleared so that SelectRow(0) loads the sheet again, and so that no pending
    // change of the deleted record is asked about.
    m_shownKey.clear();
    SelectRow(0);
    return true;
}

bool TFmBasicInfoMain::SetListItems()
{
    const std::optional<query::TSQLBuilder> &current = m_rows->Builder();
    // There must be a builder with a structure, and the sheet must let go of its record, before
    // the column settings window opens.
    if (!current || !current->Structure() || !m_sheet->LeaveRecord())
        return false;
    query::TSQLDBManager manager(m_context.connection, current->Structure());
    TfmSetInfoItem window(*current, m_business.BusinessType, manager, m_context.ui, this);
    const std::optional<query::TSQLBuilder> chosen = window.Execute();
    // A cancelled window leaves the list as it was.
    if (!chosen)
        return false;
    SetSQLBuilder(*chosen);
    return true;
}

void TFmBasicInfoMain::reject()
{
    // QDialog's close event rejects too, and stays open when this refuses.
    if (m_sheet->LeaveRecord())
        QDialog::reject();
}

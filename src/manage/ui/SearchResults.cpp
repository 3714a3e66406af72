/*
 * A dialog that shows a search result for one screen kind in the shared sheet frame, with a record
 * count, a row of buttons and export to a file. Prepare runs the query, refuses an empty result
 * and fills in the count; Open shows the dialog modally only after Prepare succeeds. The count
 * label updates when the list model reports a count that was not yet known. Person modify, save-as
 * and close do work; the other buttons report that the feature is not yet provided.
 */
#include "manage/ui/SearchResults.h"

#include "metadata/CustomStructure.h"
#include "platform/Database.h"
#include "platform/GridExport.h"
#include "platform/UiService.h"
#include "forms/RecordListModel.h"
#include "forms/ui/InformationList.h"
#include "manage/ui/PersonCardOpener.h"
#include "platform/AppError.h"

#include <QDir>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using records::TManageKind;

TfmSearchResult::TfmSearchResult(const TManageContext &context, TManageKind kind, QWidget *parent)
    : TFmBasicInfoMain(context.sheet, *context.views.FindBusiness(records::ManageScreen(kind).business), parent),
      m_manage(context), m_kind(kind)
{
    // Example: a className of TfmPMManage becomes TfmPMSearchResult, and mid(1) drops the first
    // character, giving fmPMSearchResult.
    setObjectName(QString(records::ManageScreen(kind).className).replace(QStringLiteral("Manage"), QStringLiteral("SearchResult"))
                      .mid(1));
    setWindowTitle(records::ManageScreen(kind).searchCaption);
    resize(1100, 720);
    // The list reads an initial number of rows and then further pages, with both sizes taken from
    // the system information.
    QryInfoList()->SetPageSizes(context.info.InitRecordCount, context.info.Fetch);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("记录数"), this));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("RecordCount"));
    bar->addWidget(m_count);
    // A large result shows its rows first; the count follows.
    connect(QryInfoList(), &records::TRecordListModel::RecordCountKnown, this, &TfmSearchResult::ShowCount);
    bar->addStretch(1);
    // The bar becomes item 0 of the main layout; AddButton finds the bar there, so nothing may be
    // inserted before it.
    MainLayout()->insertLayout(0, bar);

    const bool units = kind == TManageKind::Org;
    connect(AddButton(QStringLiteral("BtnModify"), units ? QStringLiteral("修改组织") : QStringLiteral("修改党员")),
        &QPushButton::clicked, this, [this, units] {
            if (units)
                ComesLater(QStringLiteral("党组织信息登记表"));
            else
                ModifyPerson();
        });
    connect(AddButton(QStringLiteral("BtnBatchModify"), QStringLiteral("批量修改")), &QPushButton::clicked, this,
            [this] { ComesLater(QStringLiteral("批量修改")); });
    connect(AddButton(QStringLiteral("BtnBatchAdd"), QStringLiteral("批量增加")), &QPushButton::clicked, this,
            [this] { ComesLater(QStringLiteral("批量增加")); });
    connect(AddButton(QStringLiteral("BtnPrint"), QStringLiteral("打印")), &QPushButton::clicked, this,
            [this] { ComesLater(QStringLiteral("打印")); });
    connect(AddButton(QStringLiteral("BtnSaveAs"), QStringLiteral("另存为")), &QPushButton::clicked, this,
            &TfmSearchResult::SaveList);
    connect(AddButton(QStringLiteral("BtnClose"), QStringLiteral("关闭")), &QPushButton::clicked, this,
            &QDialog::close);
}

QPushButton *TfmSearchResult::AddButton(const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(objectName);
    // Relies on the bar staying at index 0; the button goes after the count and the stretch.
    qobject_cast<QHBoxLayout *>(MainLayout()->itemAt(0)->layout())->addWidget(button);
    return button;
}

void TfmSearchResult::ComesLater(const QString &feature)
{
    m_manage.sheet.ui.information(records::NotYetProvided(feature));
}

void TfmSearchResult::ModifyPerson()
{
    // With no rows or no current row, the click does nothing.
    if (QryInfoList()->rowCount() == 0 || InformationList()->currentIndex().row() < 0)
        return;
    const records::TCardNotice notice =
        OpenPersonCardOfScreen(*this, m_manage, m_kind, records::TCardMode::Existing, QString());
    if (!notice.saved)
        return;
    // The list shows what the card saved, on the card's last person.
    try {
        QryInfoList()->Refresh();
        // Called after the refresh and before the row is chosen, so the sheet loads the selected
        // row again.
        ForgetShownKey();
        // Falls back to the first row when the saved person is no longer in the result.
        if (const int row = QryInfoList()->LocateKey(notice.key); row >= 0)
            SelectRow(row);
        else if (QryInfoList()->rowCount() > 0)
            SelectRow(0);
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_manage.sheet.ui, error);
    }
}

bool TfmSearchResult::Prepare(const query::TSQLBuilder &builder)
{
    SetSQLBuilder(builder);
    // Zero rows after the query means nothing matched; the dialog is then not shown.
    if (QryInfoList()->rowCount() == 0) {
        m_manage.sheet.ui.information(QStringLiteral("没有查到符合条件的信息！"));
        return false;
    }
    // The count may still be negative here; ShowCount then leaves the label blank until
    // RecordCountKnown fires.
    ShowCount(QryInfoList()->RecordCount());
    return true;
}

int TfmSearchResult::Open(const query::TSQLBuilder &builder)
{
    // An empty result returns Rejected without showing the dialog.
    return Prepare(builder) ? m_manage.sheet.ui.execWindow(*this) : int(QDialog::Rejected);
}

void TfmSearchResult::ShowCount(qint64 count) { m_count->setText(count < 0 ? QString() : QString::number(count)); }

void TfmSearchResult::SaveList()
{
    records::TRecordListModel &rows = *QryInfoList();
    try {
        const auto target = svc::ChooseExportFile(
            m_manage.sheet.ui, QDir(m_manage.programFolder).filePath(QStringLiteral("信息输出")));
        if (!target)
            return;
        // The list shows its rows in pages; the file gets all of them,
        // streamed from the server as they are written, with a progress the
        // user may stop (no file is left then).
        rows.WaitForCount();
        const auto progress = m_manage.sheet.ui.progress(
            QStringLiteral("正在导出记录……"), 0, int(std::max<qint64>(rows.RecordCount(), 0)), true);
        const std::unique_ptr<svc::IGridRows> streamed = rows.StreamRows();
        // The callback moves and repaints the progress; returning false stops the writing.
        svc::WriteGrid(*streamed, target->Format, target->FileName, [&progress](qint64 written) {
            progress->setPosition(int(written));
            progress->paint();
            return !progress->cancelled();
        });
    } catch (const svc::TAppError &error) {
        // A stop by the user ends as a Cancelled error, which is dropped without a message.
        if (error.kind() != svc::TErrorKind::Cancelled)
            svc::ShowError(m_manage.sheet.ui, error);
    }
}

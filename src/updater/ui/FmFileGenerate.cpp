/*
 * Lists the installation's user tables and runs statements against the connection, showing each
 * result in a read-only grid and keeping it in m_result, which both export buttons work from. The
 * table list is filled once, at the first show. A double-clicked table becomes a SELECT of all its
 * columns, while F5, F6 or the run button run the memo's selection or, with none, its whole text.
 * Each successful run replaces m_result, rebuilds the grid and enables the XML export. The blob
 * button follows the current cell.
 */
#include "updater/ui/FmFileGenerate.h"

#include "platform/Database.h"
#include "platform/UiService.h"

#include <QSaveFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace updater {

namespace {

// Blob cells show their size, not their bytes: a 1024-byte value appears as "(BLOB 1024 字节)". Null
// shows as an empty cell.
QString cellText(const QVariant &value, bool binary)
{
    if (value.isNull())
        return {};
    if (binary)
        return QStringLiteral("(BLOB %1 字节)").arg(value.toByteArray().size());
    return value.toString();
}

// Quotes each dot-separated part as an identifier, doubling inner quotes: main.a"b becomes
// "main"."a""b".
QString quotedTable(const QString &qualified)
{
    QStringList parts;
    for (QString part : qualified.split(u'.'))
        parts.append(u'"' + part.replace(u'"', QStringLiteral("\"\"")) + u'"');
    return parts.join(u'.');
}

} // namespace

TFmFileGenerate::TFmFileGenerate(db::Connection &connection, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_tables(new QTreeWidget(this)),
      m_sql(new QPlainTextEdit(this)), m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("TFmFileGenerate"));
    setWindowTitle(QStringLiteral("文件生成"));
    resize(900, 600);
    m_tables->setObjectName(QStringLiteral("tvTable"));
    m_tables->setHeaderHidden(true);
    m_sql->setObjectName(QStringLiteral("mmoSql"));
    m_grid->setObjectName(QStringLiteral("grdData"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *open = new QPushButton(QStringLiteral("执行(&E)"), this);
    open->setObjectName(QStringLiteral("btnOpen"));
    m_export = new QPushButton(QStringLiteral("导出当前查询为Xml文件(&O)"), this);
    m_export->setObjectName(QStringLiteral("btnExport"));
    m_export->setEnabled(false);
    m_blob = new QPushButton(QStringLiteral("导出Blob文件(&B)"), this);
    m_blob->setObjectName(QStringLiteral("btnBlob"));
    m_blob->setEnabled(false);
    // Both keys run the same slot as the run button.
    for (const QKeySequence key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_F6)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &TFmFileGenerate::runSelected);
    connect(open, &QPushButton::clicked, this, &TFmFileGenerate::runSelected);
    connect(m_export, &QPushButton::clicked, this, &TFmFileGenerate::exportResult);
    connect(m_blob, &QPushButton::clicked, this, &TFmFileGenerate::exportBlob);
    connect(m_tables, &QTreeWidget::itemDoubleClicked, this, &TFmFileGenerate::openTable);
    // Moving the current cell recomputes whether the blob button applies.
    connect(m_grid, &QTableWidget::currentCellChanged, this, &TFmFileGenerate::updateBlobButton);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(m_export);
    buttons->addWidget(m_blob);
    buttons->addStretch();
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_sql, 1);
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(m_grid, 3);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tables);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

void TFmFileGenerate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_listed keeps later shows of the same dialog from listing the tables again.
    if (!m_listed) {
        m_listed = true;
        listTables();
    }
}

void TFmFileGenerate::listTables()
{
    m_tables->clear();
    try {
        // UserTables runs before any item is added, so an error leaves the tree empty and is shown
        // as a warning.
        for (const QString &table : UserTables(m_connection))
            m_tables->addTopLevelItem(new QTreeWidgetItem(QStringList{table}));
    } catch (const db::Error &e) {
        m_ui.warning(e.message());
    }
}

void TFmFileGenerate::openTable(QTreeWidgetItem *item)
{
    if (item)
        run(QStringLiteral("SELECT * FROM ") + quotedTable(item->text(0)) + u';');
}

void TFmFileGenerate::runSelected()
{
    // A selection reports its line breaks as U+2029, so they are turned back into "\n" before the
    // statement runs.
    const QString selected = m_sql->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    // A selection of only whitespace counts as none, and the whole memo is run instead.
    const QString statement = selected.trimmed().isEmpty() ? m_sql->toPlainText() : selected;
    if (statement.trimmed().isEmpty())
        return;
    run(statement.trimmed());
}

void TFmFileGenerate::run(const QString &statement)
{
    // The statement is appended only when its text does not already occur in the memo. The test is
    // a substring match, so rerunning a selection or reopening a table adds nothing.
    if (!m_sql->toPlainText().contains(statement))
        m_sql->appendPlainText(statement);
    try {
        // On error, m_result and the grid keep the previous result, and the export buttons still
        // refer to it.
        m_result = RunStatement(m_connection, statement);
    } catch (const db::Error &e) {
        m_ui.warning(e.message());
        return;
    }
    // clear() drops the items and header labels; the new counts set the shape before any item is
    // placed.
    m_grid->clear();
    m_grid->setColumnCount(m_result.Columns.size());
    m_grid->setRowCount(m_result.Rows.size());
    QStringList captions;
    for (const TResultColumn &column : m_result.Columns)
        captions.append(column.Name);
    m_grid->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < m_result.Columns.size(); ++c)
        m_grid->setColumnWidth(c, ColumnWidth(m_result.Columns[c]));
    for (int r = 0; r < m_result.Rows.size(); ++r)
        for (int c = 0; c < m_result.Columns.size(); ++c)
            m_grid->setItem(
                r, c, new QTableWidgetItem(cellText(m_result.Rows[r].value(c), m_result.Columns[c].Binary)));
    m_export->setEnabled(true);
    // The current cell may now lie in a column of another kind, so the blob button is recomputed.
    updateBlobButton();
}

void TFmFileGenerate::updateBlobButton()
{
    const int column = m_grid->currentColumn();
    // The bound check keeps Columns[column] inside the current result.
    m_blob->setEnabled(m_grid->currentRow() >= 0 && column >= 0 && column < m_result.Columns.size()
        && m_result.Columns[column].Binary);
}

void TFmFileGenerate::exportResult()
{
    // Cancelling the file dialog returns no choice, and nothing is written.
    const auto chosen =
        m_ui.saveFile(QStringLiteral("导出当前查询为Xml文件"), QString(), {QStringLiteral("XML文件 (*.xml)")});
    if (!chosen)
        return;
    try {
        // Exports the values kept in m_result, not the grid's texts, so blob cells are not reduced
        // to their size captions. Only TAppError is caught here.
        ExportRecordSet(m_connection, m_result, chosen->FileName);
    } catch (const svc::TAppError &e) {
        m_ui.warning(e.message());
    }
}

void TFmFileGenerate::exportBlob()
{
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    // Rechecked against m_result, so a button left enabled cannot index a row or column that is no
    // longer there.
    if (row < 0 || row >= m_result.Rows.size() || column < 0 || !m_result.Columns.value(column).Binary)
        return;
    const auto chosen = m_ui.saveFile(QStringLiteral("导出Blob文件"), QString(), {QStringLiteral("所有文件 (*)")});
    if (!chosen)
        return;
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file as it was.
    QSaveFile file(chosen->FileName);
    const QByteArray bytes = m_result.Rows[row].value(column).toByteArray();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        m_ui.warning(QStringLiteral("无法写入文件“%1”：%2").arg(chosen->FileName, file.errorString()));
}

} // namespace updater

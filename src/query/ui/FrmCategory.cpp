/*
 * Edits one measure category's name and remarks. When an id is given, the constructor fills the
 * fields from the catalog. save creates or changes the category through TMeasureCatalog and closes
 * the dialog only on success, so Execute's result tells whether anything was saved.
 */
#include "query/ui/FrmCategory.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "query/MeasureCatalog.h"
#include "platform/ui/ConfirmRow.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace query {

TFrmCategory::TFrmCategory(
    db::Connection &connection, IUiService &ui, const QString &id, const QString &parentId, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_id(id), m_parentId(parentId)
{
    setObjectName(QStringLiteral("FrmCategory"));
    setWindowTitle(id.isEmpty() ? QStringLiteral("新建指标集") : QStringLiteral("修改指标集"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_name->setMaxLength(200);
    m_remarks = new QPlainTextEdit(this);
    m_remarks->setObjectName(QStringLiteral("memRemarks"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("指标集名称"), m_name);
    form->addRow(QStringLiteral("指标集说明"), m_remarks);
    QPushButton *ok = AddConfirmRow(*this, *form);
    connect(ok, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { save(); }); });
    // A new category starts blank; an existing one is loaded by its id.
    if (!id.isEmpty()) {
        const TMeasureRow row = TMeasureCatalog(connection).Find(id);
        m_name->setText(row.MeasureName);
        m_remarks->setPlainText(row.Remarks);
    }
    resize(380, 220);
}

bool TFrmCategory::Execute() { return m_ui.execWindow(*this) == QDialog::Accepted; }

void TFrmCategory::save()
{
    TMeasureCatalog catalog(m_connection);
    const QString name = m_name->text().trimmed();
    try {
        if (m_id.isEmpty()) {
            // Storing the new id makes Id() return it after Execute. If creation throws, m_id
            // stays empty and the failure message reports a failed creation.
            m_id = catalog.CreateCategory(name, m_remarks->toPlainText(), m_parentId);
            m_ui.information(QStringLiteral("指标集：%1 新增成功！").arg(name));
        } else {
            catalog.EditCategory(m_id, name, m_remarks->toPlainText());
            m_ui.information(QStringLiteral("指标集：%1 修改成功！").arg(name));
        }
    } catch (const db::Error &error) {
        m_ui.information(QStringLiteral("指标集：%1%2\n%3")
                             .arg(name,
                                 m_id.isEmpty() ? QStringLiteral(" 新增失败，请检查数据库连接情况！")
                                                : QStringLiteral(" 修改失败，请检查数据库连接情况！"),
                                 error.message()));
        return;
    } catch (const TMeasureRefusal &refusal) {
        m_ui.information(refusal.message());
        // Focus returns to the name so it can be corrected.
        m_name->setFocus();
        return;
    }
    accept();
}

} // namespace query

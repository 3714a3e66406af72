/*
 * Creates a sub-table under a report class, or changes an existing sub-table's number, name and
 * statistics kind, through a TTemplateStore built on the given connection. The constructor builds
 * the form and wires the confirm button to save, which runs under svc::Guarded. When rptId is
 * given, the constructor also fills the form from the stored sub-table. save chooses between
 * create and change by whether rptId is empty, and the dialog is accepted only when the store call
 * does not refuse. SavedId joins the class id with the trimmed number field, so it is read after
 * Execute returns true.
 */
#include "reports/ui/FAddNewRpt.h"

#include "platform/AppError.h"
#include "platform/UiService.h"
#include "platform/ui/ConfirmRow.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports {

TFAddNewRpt::TFAddNewRpt(
    db::Connection &connection, IUiService &ui, const QString &classId, const QString &rptId, QWidget *parent)
    : QDialog(parent), m_store(connection), m_ui(ui), m_classId(classId), m_rptId(rptId)
{
    setObjectName(QStringLiteral("FAddNewRpt"));
    setWindowTitle(rptId.isEmpty() ? QStringLiteral("新增子表") : QStringLiteral("修改名称"));
    auto *form = new QFormLayout(this);
    auto *classLabel = new QLabel(classId, this);
    classLabel->setObjectName(QStringLiteral("lblClassId"));
    form->addRow(QStringLiteral("报表编号"), classLabel);
    // The number starts as the four-character "0000", and the max length of 4 keeps typed numbers
    // to that width.
    m_number = new QLineEdit(QStringLiteral("0000"), this);
    m_number->setObjectName(QStringLiteral("edtRptId"));
    m_number->setMaxLength(4);
    form->addRow(QStringLiteral("子表编号"), m_number);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtRptName"));
    m_name->setMaxLength(160);
    form->addRow(QStringLiteral("子表名称"), m_name);
    auto *box = new QGroupBox(QStringLiteral("统计类型"), this);
    box->setObjectName(QStringLiteral("rg1"));
    auto *kinds = new QVBoxLayout(box);
    m_kinds = new QButtonGroup(this);
    const QStringList texts = DataSourceKinds();
    for (int i = 0; i < texts.size(); ++i) {
        auto *radio = new QRadioButton(texts[i], box);
        m_kinds->addButton(radio, i);
        kinds->addWidget(radio);
    }
    m_kinds->button(0)->setChecked(true);
    form->addRow(box);
    QPushButton *ok = AddConfirmRow(*this, *form);
    connect(ok, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { save(); }); });
    if (!rptId.isEmpty()) {
        if (const auto table = m_store.FindSubTable(rptId)) {
            m_number->setText(table->Number);
            m_name->setText(table->Name);
            // setKind ignores a stored kind that has no matching radio button, which leaves the
            // first button checked.
            setKind(table->DataSource);
        }
    }
}

bool TFAddNewRpt::Execute() { return m_ui.execWindow(*this) == QDialog::Accepted; }

// For example, class "R01" with the number field " 0003 " gives "R010003".
QString TFAddNewRpt::SavedId() const { return m_classId + m_number->text().trimmed(); }

void TFAddNewRpt::setKind(int kind)
{
    if (QAbstractButton *button = m_kinds->button(kind))
        button->setChecked(true);
}

void TFAddNewRpt::save()
{
    const QString number = m_number->text().trimmed();
    const QString name = m_name->text().trimmed();
    // qMax turns a checkedId of -1, which means no button is checked, into kind 0.
    const int kind = qMax(0, m_kinds->checkedId());
    try {
        if (m_rptId.isEmpty()) {
            m_store.CreateSubTable(m_classId, number, name, kind);
        } else if (const QString note = m_store.ChangeSubTable(m_rptId, number, name, kind); !note.isEmpty()) {
            m_ui.information(note);
        }
    } catch (const TTemplateRefusal &refusal) {
        m_ui.information(refusal.message());
        (refusal.Field == QLatin1String("number") ? m_number : m_name)->setFocus();
        return;
    }
    accept();
}

} // namespace reports

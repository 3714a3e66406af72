/*
 * Asks for the unit code and the report period before a report is generated. The unit starts with
 * the text passed in. The period defaults to 1 January of the current year through today. The
 * accessors read the widgets after the dialog closes, with Unit trimmed of surrounding spaces.
 */
#include "reports/ui/FReportRun.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace reports {

TFReportRun::TFReportRun(const QString &unit, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FReportRun"));
    setWindowTitle(QStringLiteral("生成报表"));
    m_unit = new QLineEdit(unit, this);
    m_unit->setObjectName(QStringLiteral("edtUnit"));
    const QDate today = QDate::currentDate();
    auto dateEdit = [this](const char *name, const QDate &date) {
        auto *edit = new QDateEdit(date, this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    // Begin defaults to the first day of today's year and end to today, so a new run covers the
    // year so far.
    m_begin = dateEdit("dtBegin", QDate(today.year(), 1, 1));
    m_end = dateEdit("dtEnd", today);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("党组织代码"), m_unit);
    form->addRow(QStringLiteral("报告期开始"), m_begin);
    form->addRow(QStringLiteral("报告期截止"), m_end);
    form->addRow(buttons);
}

// A unit typed as " 001 " comes back as "001".
QString TFReportRun::Unit() const { return m_unit->text().trimmed(); }
QDate TFReportRun::Begin() const { return m_begin->date(); }
QDate TFReportRun::End() const { return m_end->date(); }

} // namespace reports

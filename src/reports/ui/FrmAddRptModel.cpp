/*
 * Edits one report class. The constructor builds ten labelled line edits from a name/caption table
 * and keeps them in m_fields by name. It then either pre-fills the number for a new class or loads
 * the stored class and locks its number. Leaving the number or date field replaces or rejects its
 * text. save collects the trimmed texts into a TTemplateClass and hands it to the store, accepting
 * the dialog only when the store does not refuse.
 */
#include "reports/ui/FrmAddRptModel.h"

#include "platform/AppError.h"
#include "platform/UiService.h"
#include "platform/ui/ConfirmRow.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace reports {

TFrmAddRptModel::TFrmAddRptModel(db::Connection &connection, IUiService &ui, const QString &classId, QWidget *parent)
    : QDialog(parent), m_store(connection), m_ui(ui), m_isNew(classId.isEmpty())
{
    setObjectName(QStringLiteral("FrmAddRptModel"));
    setWindowTitle(QStringLiteral("新增报表"));
    auto *form = new QFormLayout(this);
    // Each name is both the map key used by field and the suffix of the widget's object name,
    // "edt_" plus the name.
    const std::vector<std::pair<const char *, QString>> fields = {{"number", QStringLiteral("报表编号")},
        {"name", QStringLiteral("报表名称")}, {"title", QStringLiteral("标题一")},
        {"subtitle", QStringLiteral("标题二")}, {"makerone", QStringLiteral("制表单位一")},
        {"makertwo", QStringLiteral("制表单位二")}, {"date", QStringLiteral("制表时间")},
        {"range", QStringLiteral("填报范围")}, {"secret", QStringLiteral("密级")}, {"remarks", QStringLiteral("备注")}};
    for (const auto &[name, caption] : fields) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edt_") + QLatin1String(name));
        m_fields[QLatin1String(name)] = edit;
        form->addRow(caption, edit);
    }
    QLineEdit *number = field(QStringLiteral("number"));
    // The validator lets the number hold up to four digits, and also lets it be empty.
    number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), number));
    number->setPlaceholderText(QStringLiteral("3100-5000 省级，5100-7000 市级，7100-9000 县级"));
    connect(number, &QLineEdit::editingFinished, this, [this] { numberLeft(); });
    connect(field(QStringLiteral("date")), &QLineEdit::editingFinished, this, [this] { dateLeft(); });
    QPushButton *ok = AddConfirmRow(*this, *form);
    connect(ok, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { save(); }); });

    if (m_isNew) {
        // A new class starts with kFirstUserClass as its number.
        number->setText(QString::number(kFirstUserClass));
    } else {
        const TTemplateClass c = m_store.ReadClass(classId);
        const std::vector<std::pair<QString, QString>> values = {{"number", c.ClassId}, {"name", c.Name},
            {"title", c.MainTitle}, {"subtitle", c.SubTitle}, {"makerone", c.MakerOne}, {"makertwo", c.MakerTwo},
            {"date", c.MakeTime}, {"range", c.FillInRange}, {"secret", c.SecretLevel}, {"remarks", c.Remarks}};
        for (const auto &[name, value] : values)
            field(name)->setText(value);
        // An existing class's number is read-only, so the save goes to the class the dialog was
        // opened with.
        number->setReadOnly(true);
    }
    resize(420, 400);
}

// map::at throws std::out_of_range for a name not in the table.
QLineEdit *TFrmAddRptModel::field(const QString &name) const { return m_fields.at(name); }

bool TFrmAddRptModel::Execute() { return m_ui.execWindow(*this) == QDialog::Accepted; }

void TFrmAddRptModel::numberLeft()
{
    // Numbers are checked only for a new class, since an edited one cannot change.
    if (!m_isNew)
        return;
    const TClassNumberLeft left = ClassNumberLeft(field(QStringLiteral("number"))->text());
    field(QStringLiteral("number"))->setText(left.Number);
    if (!left.Message.isEmpty())
        m_ui.information(left.Message);
}

void TFrmAddRptModel::dateLeft()
{
    QLineEdit *date = field(QStringLiteral("date"));
    // A text that ClassDate cannot parse is cleared and the expected format is shown; a parsed
    // text replaces what was typed.
    const auto parsed = ClassDate(date->text());
    if (!parsed) {
        date->clear();
        m_ui.information(QStringLiteral("制表时间格式错误！正确的格式如：<2007-01-01> "));
        return;
    }
    date->setText(*parsed);
}

TTemplateClass TFrmAddRptModel::typed() const
{
    auto text = [this](const char *name) { return field(QLatin1String(name))->text().trimmed(); };
    // Values are given in TTemplateClass's member order, which puts remarks third rather than
    // last.
    return {text("number"), text("name"), text("remarks"), text("title"), text("subtitle"), text("makerone"),
        text("makertwo"), text("date"), text("range"), text("secret")};
}

void TFrmAddRptModel::save()
{
    const TTemplateClass c = typed();
    try {
        m_ui.information(m_isNew ? m_store.CreateClass(c) : m_store.EditClass(c));
    } catch (const TTemplateRefusal &refusal) {
        m_ui.information(refusal.message());
        // The focus moves only when the refusal's field is one of the dialog's field names.
        if (m_fields.count(refusal.Field))
            field(refusal.Field)->setFocus();
        return;
    }
    // m_saved is set only after the store accepted the class, so after a refusal Saved keeps its
    // earlier value.
    m_saved = c;
    accept();
}

} // namespace reports

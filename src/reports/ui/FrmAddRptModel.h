// The report class dialog ("新增报表"): a new class, or one being edited
// (its number fixed). Saving goes through the template store; a refusal
// shows its message and puts the focus on the field it is about.
#pragma once

#include "reports/TemplateStore.h"

#include <QDialog>
#include <map>

class IUiService;
class QLineEdit;

namespace reports {

class TFrmAddRptModel : public QDialog {
    Q_OBJECT
public:
    // classId empty: a new class.
    TFrmAddRptModel(db::Connection &connection, IUiService &ui, const QString &classId, QWidget *parent = nullptr);

    bool Execute();
    // The class as saved (number and name for the list).
    const TTemplateClass &Saved() const { return m_saved; }

    QLineEdit *field(const QString &name) const;
    // Leaving the number and the date fields.
    void numberLeft();
    void dateLeft();
    // "确  定".
    void save();

private:
    TTemplateClass typed() const;

    TTemplateStore m_store;
    IUiService &m_ui;
    bool m_isNew;
    TTemplateClass m_saved;
    std::map<QString, QLineEdit *> m_fields;
};

} // namespace reports

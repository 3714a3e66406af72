// What a report is made for ("生成报表"): the unit and the report period.
#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLineEdit;

namespace reports {

class TFReportRun : public QDialog {
    Q_OBJECT
public:
    TFReportRun(const QString &unit, QWidget *parent = nullptr);

    QString Unit() const;
    QDate Begin() const;
    QDate End() const;

private:
    QLineEdit *m_unit;
    QDateEdit *m_begin;
    QDateEdit *m_end;
};

} // namespace reports

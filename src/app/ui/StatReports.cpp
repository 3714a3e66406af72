/*
 * Builds the statistics dialog. One group has a button per kind, each calling openStatistics with
 * its own text; another has one button calling openReports; a close button rejects the dialog.
 */
#include "app/ui/StatReports.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmStatReports::TfmStatReports(const QStringList &kinds, std::function<void(const QString &kind)> openStatistics,
    std::function<void()> openReports, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmStatReports"));
    setWindowTitle(QStringLiteral("统计报表"));
    auto *layout = new QVBoxLayout(this);
    auto *statistics = new QGroupBox(QStringLiteral("组合统计"), this);
    auto *statisticsLayout = new QVBoxLayout(statistics);
    // Buttons are numbered from 1 in the order of kinds, so the third kind's button is btnStat3.
    int number = 0;
    for (const QString &kind : kinds) {
        auto *button = new QPushButton(kind, statistics);
        button->setObjectName(QStringLiteral("btnStat%1").arg(++number));
        // The lambda holds its own copies of the callback and the kind, so it does not depend on
        // the constructor's arguments.
        connect(button, &QPushButton::clicked, this, [openStatistics, kind] { openStatistics(kind); });
        statisticsLayout->addWidget(button);
    }
    layout->addWidget(statistics);
    auto *reports = new QGroupBox(QStringLiteral("统计报表"), this);
    auto *reportsLayout = new QVBoxLayout(reports);
    auto *design = new QPushButton(QStringLiteral("报表设计与生成报表"), reports);
    design->setObjectName(QStringLiteral("btnReports"));
    connect(design, &QPushButton::clicked, this, [openReports] { openReports(); });
    reportsLayout->addWidget(design);
    layout->addWidget(reports);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // A height of zero lets the layout's minimum size decide the height; the width is 360.
    resize(360, 0);
}

// The shell's "统计报表" when no separate report program is installed: what
// this system itself has, the combined statistics of each kind and the
// report designer with its report generation.
#pragma once

#include <QDialog>
#include <functional>

class TfmStatReports : public QDialog {
    Q_OBJECT
public:
    // One button per statistics kind; openStatistics gets its text.
    TfmStatReports(const QStringList &kinds, std::function<void(const QString &kind)> openStatistics,
        std::function<void()> openReports, QWidget *parent = nullptr);
};

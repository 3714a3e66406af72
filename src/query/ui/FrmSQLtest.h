// The SQL test window: the statement a measure's test ran and how many
// rows it found.
#pragma once

#include "query/MeasureDraft.h"

#include <QDialog>

namespace query {

class TFrmSQLtest : public QDialog {
    Q_OBJECT
public:
    TFrmSQLtest(const TMeasureTest &test, QWidget *parent = nullptr);
};

} // namespace query

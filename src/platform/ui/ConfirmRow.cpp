/*
 * Builds the confirm row of a dialog in a new horizontal layout. The layout is added either to a
 * box layout or as a whole row of a form, and fillConfirmRow fills it the same way in both cases.
 */
#include "platform/ui/ConfirmRow.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFormLayout>
#include <QPushButton>

namespace {

// Fills the row and gives back "确  定" for the caller to connect.
QPushButton *fillConfirmRow(QDialog &window, QHBoxLayout &row, QWidget *beside)
{
    auto *ok = new QPushButton(QStringLiteral("确  定"), &window);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取  消"), &window);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Only cancel is wired here; what 确  定 does is left to the caller, which gets the button back.
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    if (beside)
        row.addWidget(beside);
    // The stretch pushes both buttons to the right edge, past the optional widget.
    row.addStretch();
    row.addWidget(ok);
    row.addWidget(cancel);
    return ok;
}

} // namespace

QPushButton *AddConfirmRow(QDialog &window, QBoxLayout &layout, QWidget *beside)
{
    auto *row = new QHBoxLayout;
    layout.addLayout(row);
    return fillConfirmRow(window, *row, beside);
}

QPushButton *AddConfirmRow(QDialog &window, QFormLayout &form)
{
    auto *row = new QHBoxLayout;
    form.addRow(row);
    return fillConfirmRow(window, *row, nullptr);
}

// ShowModalForm: shows a window of the program modally through the UI
// service, optionally with its owner hidden meanwhile.
#pragma once

#include <QWidget>
#include <memory>

class IUiService;

// With hideOwner the owner is hidden first. Whatever happens while the form
// is shown (an error included) the owner is shown again when it was hidden
// and the form is freed. Returns the form's result.
int ShowModalForm(IUiService &ui, QWidget *owner, std::unique_ptr<QWidget> form, bool hideOwner);

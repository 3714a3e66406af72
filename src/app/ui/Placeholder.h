// Stands in for a screen that a later version brings: its caption and a
// note, so the shell's commands can be followed to their window.
#pragma once

#include <QDialog>

struct TShellScreen;

class TFmPlaceholder : public QDialog {
    Q_OBJECT
public:
    explicit TFmPlaceholder(const TShellScreen &screen, QWidget *parent = nullptr);
};

// A dialog hidden for a while during its own modal run (while a window it
// opened is up, or while its work shows a progress window). QDialog's hide
// also ends exec(), so the dialog, shown again afterwards, would close as
// soon as control returns to its run; and QDialog ends its run only when a
// shown dialog hides, so accept() on the hidden one would leave exec()
// running for ever. This hides it without ending the run, shows it again
// when it goes out of scope, or ends the run with Finish.
#pragma once

class QDialog;

class THiddenDialog {
public:
    explicit THiddenDialog(QDialog &dialog);
    ~THiddenDialog();
    THiddenDialog(const THiddenDialog &) = delete;
    THiddenDialog &operator=(const THiddenDialog &) = delete;

    // Ends the dialog's run with the result without showing it again.
    void Finish(int result);

private:
    QDialog &m_dialog;
    bool m_finished = false;
};

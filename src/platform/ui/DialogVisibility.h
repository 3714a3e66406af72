// A dialog hidden for a while during its own modal run (while a window it
// opened is up, or while its work shows a progress window). QDialog's hide
// also ends exec(), so the dialog, shown again afterwards, would close as
// soon as control returns to its run.
#pragma once

class QDialog;

void HideForAWhile(QDialog &dialog);

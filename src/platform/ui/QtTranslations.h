// The windows speak Chinese throughout, so Qt's own dialogs and menus (the
// file chooser, the edit menu of a text box) and the texts Qt makes (a
// reader's error) do too, whatever the machine's locale. The window
// programs install them at start; the administration tool and the tests
// keep Qt's English.
#pragma once

class QCoreApplication;
class QTranslator;

// The installed translator (the application owns it), or nullptr when Qt's
// Chinese translations are not on the machine.
QTranslator *InstallQtTranslations(QCoreApplication &application);

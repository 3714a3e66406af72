// The help window: the HTML help pages of the installation in a text
// browser. One window serves the whole run; each topic opens in it.
#pragma once

#include "platform/HelpTopics.h"

#include <QTextBrowser>

class IUiService;

class THelpWindow : public QTextBrowser {
public:
    THelpWindow();

    // The one window of the run, made on first use.
    static THelpWindow &instance();
    // Null until the first topic was opened (and after CloseHelp).
    static THelpWindow *current();
};

// Shows the topic's page of the installation in the help window, raised;
// when the page is missing, says so through the UI service and returns false.
bool OpenHelpTopic(IUiService &ui, const QString &installationFolder, svc::THelpTopic topic);

// Closes and frees the help window, when there is one.
void CloseHelp();

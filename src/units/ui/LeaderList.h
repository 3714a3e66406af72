// The leadership candidates of a unit to tick ("班子成员列表"): name, post
// and rank of each member holding a leading post.
#pragma once

#include "units/LeaderExtraction.h"

#include <QDialog>

class IUiService;
class QTreeWidget;

class TfrmLeaderList : public QDialog {
    Q_OBJECT
public:
    TfrmLeaderList(std::vector<records::TLeaderCandidate> candidates, IUiService &ui, QWidget *parent = nullptr);

    // Shows the window through the UI service; the ticked candidates, or
    // none when the user cancelled.
    std::vector<records::TLeaderCandidate> Execute();

    // "确  定": takes the ticked candidates and closes.
    void Confirm();
    std::vector<records::TLeaderCandidate> Ticked() const;

private:
    std::vector<records::TLeaderCandidate> m_candidates;
    IUiService &m_ui;
    QTreeWidget *m_list;
    std::vector<records::TLeaderCandidate> m_result;
};

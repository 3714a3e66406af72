// The extra buttons of the organisation screen's information sheet: on the
// leadership members' tab (D30) "提取成员" takes members holding a leading
// post, and its "增  加" does nothing; on the tabs of ordered sets (D30, D16)
// "上  移" and "下  移" move the current row.
#pragma once

#include <QObject>

class IUiService;
class QPushButton;
class TfmInforAggregateSheet;
namespace db { class Connection; }

class TOrgSheetExtras : public QObject {
    Q_OBJECT
public:
    // The unit is the one the sheet shows (its loaded key).
    TOrgSheetExtras(TfmInforAggregateSheet &sheet, db::Connection &connection, IUiService &ui);

    // "提取成员": the unit's candidates in "班子成员列表"; the ticked ones not
    // yet listed become leadership members. False when nothing was added.
    bool ExtractMembers();
    // "上  移" / "下  移": false when the row did not move.
    bool MoveUp() { return move(-1); }
    bool MoveDown() { return move(+1); }

private:
    bool move(int step);
    void updateButtons();

    TfmInforAggregateSheet &m_sheet;
    db::Connection &m_connection;
    IUiService &m_ui;
    QPushButton *m_extract;
    QPushButton *m_up;
    QPushButton *m_down;
};

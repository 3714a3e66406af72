// The wizard that transfers members or applicants out of the user's units:
// the persons are chosen from the unit tree, then (members on a networked
// installation) the way, the receiving unit and the validity, the transfer
// data and, for the file way, the output folder. The checks, the packages
// and the database changes are workflows::TComeOut; this window only
// gathers the input and shows the outcome.
#pragma once

#include "membership/TransferOut.h"
#include "membership/ui/TransferWindowContext.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class TCodeNameBox;
class TFastTreeView;

class TfrmComeOut : public QDialog {
    Q_OBJECT
public:
    // The pages in the order of the stack.
    enum Page { PageChoose, PageData, PageFolder, PageWay, PageReceiver };

    explicit TfrmComeOut(const TTransferWindowContext &context, QWidget *parent = nullptr);

    // Shows the wizard through the UI service; true when a person was
    // transferred (the caller then reloads its list).
    bool Open(bool network, bool applicant);
    // Everything Open does before the wizard is shown; false when the unit
    // tree cannot be read.
    bool Prepare(bool network, bool applicant);

    bool Transferred() const { return m_transferred; }
    int CurrentPage() const;
    QString OutputFolder() const;

    // The controls' work.
    void ShowUnit(const QString &unit);
    void AddCurrent();
    void AddAll();
    void RemoveCurrent();
    void RemoveAll();
    void Next();
    void Prior();

private:
    // A chosen person; pending until transferred in this window.
    struct TChosen {
        workflows::TTransferPerson person;
        bool pending = true;
    };

    QWidget *buildChoosePage();
    QWidget *buildDataPage();
    QWidget *buildFolderPage();
    QWidget *buildWayPage();
    QWidget *buildReceiverPage();
    void showPage(Page page);
    void fillLists();
    bool chosen(const QString &key) const;
    std::vector<workflows::TTransferPerson> chosenPersons() const;
    workflows::TTransferWay way() const;
    workflows::TTransferOutInput input() const;
    QString titled(const QString &member, const QString &applicant) const;
    bool isLastPage() const;
    void fillFolderText();
    void confirm();
    void transfer();
    void finish();
    void letterNote(const QString &what);

    TTransferWindowContext m_context;
    workflows::TComeOut m_comeOut;
    bool m_network = false;
    bool m_applicant = false;
    bool m_transferred = false;
    QString m_shownUnit;
    std::vector<workflows::TTransferPerson> m_available;
    std::vector<TChosen> m_chosen;
    std::vector<Page> m_path; // the pages passed, for "上一步"

    QStackedWidget *m_pages;
    QLabel *m_heading;
    TFastTreeView *m_tree;
    QTreeWidget *m_availableList;
    QTreeWidget *m_chosenList;
    QGroupBox *m_availableBox;
    QGroupBox *m_chosenBox;
    QLabel *m_wayText;
    QRadioButton *m_byFile;
    QRadioButton *m_byNetwork;
    TFastTreeView *m_receivers;
    QLineEdit *m_days;
    TCodeNameBox *m_type;
    QLineEdit *m_date;
    QLineEdit *m_newUnit;
    QLineEdit *m_folder;
    QLabel *m_folderText;
    QPushButton *m_prior;
    QPushButton *m_next;
    QPushButton *m_cancel;
    QPushButton *m_letter;
    QPushButton *m_card;
};

// The member and applicant screens' transfer-out command: builds the
// wizard, shows it through context.ui and tells whether a person was
// transferred.
bool RunComeOut(const TTransferWindowContext &context, bool network, bool applicant, QWidget *parent = nullptr);

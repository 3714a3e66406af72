// The dialog that brings transferred persons into a branch of the user's
// units: a person's package read and received (mode "0"), or the register
// rows the user's managing unit accepted placed into one branch (mode "1").
// Reading, checks and writes are workflows::TReceivePartyMember; this
// window gathers the branch, the entry type and date and shows the outcome.
#pragma once

#include "membership/TransferIn.h"
#include "membership/ui/TransferWindowContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TCodeNameBox;
class TFastTreeView;

class TfrmReceivePartyMember : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Package, Register }; // "0", "1"
    enum Page { PagePackage, PageBranch };

    explicit TfrmReceivePartyMember(const TTransferWindowContext &context, QWidget *parent = nullptr);

    // Shows the dialog through the UI service; true when persons were
    // received (the caller then reloads its list).
    bool Open(bool applicant, Mode mode);
    // Everything Open does before the dialog is shown; false when the unit
    // tree or the waiting rows cannot be read. Mode "1" needs a networked
    // installation and members; otherwise the package page shows.
    bool Prepare(bool applicant, Mode mode);

    bool Received() const { return m_received; }
    int CurrentPage() const;
    QString PackageFolder() const;

    // The controls' work.
    void Browse();
    void OpenPackage(const QString &path);
    void ChooseBranch();
    void Confirm();

private:
    QWidget *buildPackagePage();
    QWidget *buildBranchPage();
    TCodeNameBox *typeBox(const QString &name, QWidget *parent);
    QLineEdit *dateEdit(const QString &name, QWidget *parent);
    void clearPerson();
    void receivePackage();
    void placeWaiting();

    TTransferWindowContext m_context;
    workflows::TReceivePartyMember m_receive;
    bool m_applicant = false;
    bool m_received = false;
    QString m_branch;

    QStackedWidget *m_pages;
    QLineEdit *m_path;
    QTreeWidget *m_person;
    QLineEdit *m_branchName;
    TCodeNameBox *m_inType;
    QLineEdit *m_inDate;
    TFastTreeView *m_tree;
    QTreeWidget *m_waiting;
    TCodeNameBox *m_placeType;
    QLineEdit *m_placeDate;
    QPushButton *m_ok;
};

// The member and applicant screens' transfer-in command (mode "0") and the
// register's placement (mode "1"): builds the dialog, shows it through
// context.ui and tells whether persons were received.
bool RunReceivePartyMember(const TTransferWindowContext &context, bool applicant, TfrmReceivePartyMember::Mode mode,
    QWidget *parent = nullptr);

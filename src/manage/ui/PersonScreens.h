// The management screens of persons: members, applicants and former
// members. They differ in the statuses they list and in their commands.
#pragma once

#include "manage/ui/ManageScreen.h"

// "党员信息管理": probationary, full and flowed-in members.
class TfmPMManage : public TfmManageScreen {
    Q_OBJECT
public:
    explicit TfmPMManage(const TManageContext &context, QWidget *parent = nullptr);

    // The transfer reminders of a networked installation, at most once per
    // opening of the screen (the first time it is shown runs them).
    void RemindTransfers();
    // "组织关系转接信息列表"; refreshes the list when the register changed.
    void OpenTransferRegister();

protected:
    bool Command(int number) override;
    QString EmptyListMessage() const override { return QStringLiteral("列表中没有党员信息！"); }
    void showEvent(QShowEvent *event) override;

private:
    void ChangeStatus(int mode, const QString &personKey);

    bool m_reminded = false;
};

// "入党申请人信息管理": applicants, activists and development targets.
class TfmAppPMManage : public TfmManageScreen {
    Q_OBJECT
public:
    explicit TfmAppPMManage(const TManageContext &context, QWidget *parent = nullptr);

protected:
    bool Command(int number) override;
    QString EmptyListMessage() const override { return QStringLiteral("列表中没有申请入党人信息！"); }
};

// "历史党员信息管理": the persons who left a unit of this database.
class TfmHisPMManage : public TfmManageScreen {
    Q_OBJECT
public:
    explicit TfmHisPMManage(const TManageContext &context, QWidget *parent = nullptr);

protected:
    bool Command(int number) override;
    QString EmptyListMessage() const override { return QStringLiteral("列表中没有党员信息！"); }
};

// "党组织信息管理": the units of the user's scope. The list shows the
// selected unit among its siblings; the sheet edits the unit's sets.
#pragma once

#include "forms/CardRow.h"
#include "manage/ui/ManageScreen.h"

class TfmOrgManage : public TfmManageScreen {
    Q_OBJECT
public:
    explicit TfmOrgManage(const TManageContext &context, QWidget *parent = nullptr);

protected:
    bool Command(int number) override;
    void ShowUnit(const records::TOrgNode &unit) override;
    void RefreshAfterSave() override;
    void ForgetListedUnit() override { m_listedParent.reset(); }
    QString EmptyListMessage() const override { return QStringLiteral("请先建立党组织!"); }

private:
    // The organisation card for a new unit under the selected one, or for it.
    void OpenCard(records::TCardMode mode);
    void DeleteUnit();
    // The whole tree as a package, and back into a database without units.
    void ExportTree();
    void ImportTree();
    // The run's user, who follows a first unit, a recode of his unit or an
    // imported tree; none when the screen works on other information.
    TUser *RunUser() const;
    void TransferInWhole();
    // The list row of the unit, read further when needed.
    void LocateUnit(const QString &code);

    std::optional<QString> m_listedParent;
};

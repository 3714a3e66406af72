/*
 * Opens the person registration card from any TFmBasicInfoMain screen, choosing the applicant card
 * or the member card by the screen kind. TListOfScreen wraps the screen's list model and view as
 * the card's list, so a card in Existing mode can count the rows, read keys and move the screen's
 * current row. A card in New mode gets no list. Application errors from the card are shown, and
 * the function returns an empty notice.
 */
#include "manage/ui/PersonCardOpener.h"

#include "forms/RecordListModel.h"
#include "forms/ui/BasicInfoMain.h"
#include "forms/ui/InformationList.h"
#include "manage/ui/ManageScreen.h"
#include "membership/ui/PersonRegCard.h"
#include "metadata/CustomStructure.h"
#include "platform/AppError.h"

namespace {

// The screen's record list as a card moves through it.
class TListOfScreen : public records::ICardList {
public:
    explicit TListOfScreen(TFmBasicInfoMain &screen) : m_screen(screen) { }
    // The card shows the total and moves past the rows read, so it waits for
    // a count still on its way.
    int Count() const override
    {
        records::TRecordListModel *rows = m_screen.QryInfoList();
        // A negative count means counting is still under way; WaitForCount is called so the card
        // gets a real total.
        if (rows->RecordCount() < 0)
            rows->WaitForCount();
        return int(rows->RecordCount());
    }
    // Gives -1 when the view has no current row.
    int Position() const override { return m_screen.InformationList()->currentIndex().row(); }
    QString KeyAt(int position) const override
    {
        records::TRecordListModel *rows = m_screen.QryInfoList();
        // Example: with 100 rows read and position 250, fetchMore runs until at least 251 rows are
        // read or the model has no more rows.
        while (position >= rows->rowCount() && rows->canFetchMore({}))
            rows->fetchMore({});
        return rows->KeyAt(position);
    }
    void MoveTo(int position) override { m_screen.SelectRow(position); }

private:
    TFmBasicInfoMain &m_screen;
};

} // namespace

records::TCardNotice OpenPersonCardOfScreen(TFmBasicInfoMain &screen, const TManageContext &context,
    records::TManageKind kind, records::TCardMode mode, const QString &unitCode)
{
    const records::TManageScreenInfo &info = records::ManageScreen(kind);
    records::TCardParameters parameters;
    parameters.mode = mode;
    parameters.business = info.business;
    parameters.unitCode = unitCode;
    TListOfScreen list(screen);
    // Existing mode edits the current row; the list lives in this frame, so it outlasts the card
    // that moves through it.
    if (mode == records::TCardMode::Existing)
        parameters.key = list.KeyAt(list.Position());
    const auto cardKind = kind == records::TManageKind::Applicant ? records::TPersonCardKind::Applicant
                                                                  : records::TPersonCardKind::Member;
    try {
        return RunPersonRegCard(cardKind, context.sheet, *context.views.Structure,
            context.views.FindBusiness(info.business), parameters,
            mode == records::TCardMode::Existing ? &list : nullptr, &screen);
    } catch (const svc::TAppError &error) {
        svc::ShowError(context.sheet.ui, error);
    }
    // Reached only after an error was shown; the default notice stands for nothing saved.
    return {};
}

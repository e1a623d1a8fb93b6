/*
 * Edits a page's paper size, orientation and margins in whole millimetres. While the dialog is
 * open the paper is only a choice; SizeOf turns it into lengths when OK or save ends the dialog,
 * and until then `page` holds the size it opened with.
 */
#include "dialogs/model/dlg_page_new.h"

#include <algorithm>
#include <cmath>

#include "environment/paper_sizes.h"

namespace {

constexpr const char* kMarginFields[4] = {"margin.left", "margin.top", "margin.right",
                                          "margin.bottom"};

int32_t wholeMm(double mm)
{
    // Written as a negation so that NaN becomes 0 too, along with zero and negatives. 12.9 gives
    // 12, and the cap comes before the cast so that large values fit int32_t.
    if (!(mm > 0))
        return 0;
    return int32_t(std::min(std::trunc(mm), double(CDlgPageNew::kMaxMarginMm)));
}

} // namespace

CDlgPageNew::CDlgPageNew(int32_t longMm, int32_t shortMm, int32_t orientation,
                         const double margins[4])
    : CjxDialog(DialogKind::PageNew), paper(kOpenedSize), openedLong_(std::max(longMm, shortMm)),
      openedShort_(std::min(longMm, shortMm))
{
    page.longMm = openedLong_;
    page.shortMm = openedShort_;
    page.orientation = orientation == 0 ? 0 : 1;
    for (int i = 0; i < 4; ++i)
        page.margins[i] = wholeMm(margins[i]);
    // The sides are already sorted, so 210 by 297 and 297 by 210 find the same entry; without a
    // match `paper` stays kOpenedSize.
    for (int32_t i = 0; i < kPaperUser; ++i)
        if (kPaperSizes[i][0] == openedLong_ && kPaperSizes[i][1] == openedShort_)
            paper = i;
}

void CDlgPageNew::SizeOf(int32_t choice, int32_t& longMm, int32_t& shortMm) const
{
    if (choice >= 0 && choice < kPaperUser) {
        longMm = kPaperSizes[choice][0];
        shortMm = kPaperSizes[choice][1];
    } else {
        longMm = openedLong_;
        shortMm = openedShort_;
    }
}

void CDlgPageNew::DoDataExchange(DataExchange& dx)
{
    dx.RangeInt("paper", paper, 0, kOpenedSize);
    dx.RangeInt("orientation", page.orientation, 0, 1);
    for (int i = 0; i < 4; ++i)
        dx.RangeInt(kMarginFields[i], page.margins[i], 0, kMaxMarginMm);
}

bool CDlgPageNew::OnOK()
{
    SizeOf(paper, page.longMm, page.shortMm);
    return true;
}

int CDlgPageNew::OnButton(std::string_view button)
{
    if (button != "save")
        return kKeepOpen;
    (void)OnOK();
    return kIdSave;
}

/*
 * Shows the end points of the first entity when it is a line and writes the changed ones to every
 * selected line. A saving exchange fills the numbers and their boxes, so OnApply depends on one
 * having run before it.
 */
#include "dialogs/model/prop_page_line.h"

#include "entities/line.h"

void CDlgPropLine::OnInitDialog()
{
    if (const auto* line = dynamic_cast<const CKRVLine*>(Sheet().entities.front())) {
        ShowPoint(line->start, startX, startY);
        ShowPoint(line->end, endX, endY);
    }
    applyStartX = applyStartY = applyEndX = applyEndY = PropShown{};
}

void CDlgPropLine::DoDataExchange(DataExchange& dx)
{
    PointFields(dx, "start", startX, startY, applyStartX, applyStartY);
    PointFields(dx, "end", endX, endY, applyEndX, applyEndY);
}

bool CDlgPropLine::Applies() const
{
    return applyStartX.value || applyStartY.value || applyEndX.value || applyEndY.value;
}

int CDlgPropLine::OnApply()
{
    if (!Applies())
        return 0;
    // Each pair is converted whole, even when one box is on; ApplyPoint then picks the
    // coordinates.
    const tagDVT2D start = Sheet().DisplayToSheet({startX, startY});
    const tagDVT2D end = Sheet().DisplayToSheet({endX, endY});
    for (CKRsVt* entity : Sheet().entities) {
        auto* line = dynamic_cast<CKRVLine*>(entity);
        if (!line)
            continue;
        ApplyPoint(line->start, start, applyStartX, applyStartY);
        ApplyPoint(line->end, end, applyEndX, applyEndY);
    }
    return 1;
}

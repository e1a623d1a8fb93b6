#include "dialogs/model/prop_page_line.h"

#include "entities/line.h"

void CDlgPropLine::OnInitDialog()
{
    if (const auto* line = dynamic_cast<const CKRVLine*>(Sheet().entities.front())) {
        const tagDVT2D start = Sheet().SheetToDisplay(line->start);
        const tagDVT2D end = Sheet().SheetToDisplay(line->end);
        startX = start.x;
        startY = start.y;
        endX = end.x;
        endY = end.y;
    }
    applyStartX = applyStartY = applyEndX = applyEndY = PropShown{};
}

void CDlgPropLine::DoDataExchange(DataExchange& dx)
{
    double lower = 0, upper = 0;
    Sheet().Site().CoordinateRange(lower, upper);
    NumberField(dx, "startX", startX, applyStartX, lower, upper, 0);
    NumberField(dx, "startY", startY, applyStartY, lower, upper, 0);
    NumberField(dx, "endX", endX, applyEndX, lower, upper, 0);
    NumberField(dx, "endY", endY, applyEndY, lower, upper, 0);
}

bool CDlgPropLine::Applies() const
{
    return applyStartX.value || applyStartY.value || applyEndX.value || applyEndY.value;
}

int CDlgPropLine::OnApply()
{
    if (!Applies())
        return 0;
    const tagDVT2D start = Sheet().DisplayToSheet({startX, startY});
    const tagDVT2D end = Sheet().DisplayToSheet({endX, endY});
    for (CKRsVt* entity : Sheet().entities) {
        auto* line = dynamic_cast<CKRVLine*>(entity);
        if (!line)
            continue;
        if (applyStartX.value)
            line->start.x = start.x;
        if (applyStartY.value)
            line->start.y = start.y;
        if (applyEndX.value)
            line->end.x = end.x;
        if (applyEndY.value)
            line->end.y = end.y;
    }
    return 1;
}

/*
 * Shows the direction of a construction line as a mode and an angle, and turns the selected lines
 * to it. DoDataExchange keeps mode and angle in step, whichever the user changes, and OnApply
 * takes the direction from the mode first.
 */
#include "dialogs/model/prop_page_cline.h"

#include <cmath>
#include <numbers>

#include "dialogs/model/prop_page_oval.h"
#include "entities/cline.h"
#include "geometry/sheet_clip.h"
#include "geometry/units.h"

void CDlgPropCLine::OnInitDialog()
{
    if (const auto* line = dynamic_cast<const CKRVCline*>(Sheet().entities.front())) {
        const tagDVT2D p = line->first, q = line->second;
        // Exact comparisons give level and upright lines exactly 0 and 90, with no rounding from
        // atan2.
        if (p.y == q.y)
            angle = 0;
        else if (p.x == q.x)
            angle = 90;
        else
            angle =
                180 - PropWrappedDegrees(std::atan2(q.y - p.y, q.x - p.x) * 180 / std::numbers::pi);
    }
    // Putting the angle into its field counts as typing one.
    mode = PropShown{2, 2};
    applyAngle = PropShown{};
}

void CDlgPropCLine::DoDataExchange(DataExchange& dx)
{
    const std::string angleField = Field("angle");
    const int32_t before = mode.value;
    mode.Exchange(dx, Field("mode"), true);
    // A newly chosen mode wins over typed text: the edit gets its new text here, before
    // NumberField runs below.
    if (dx.Saving() && mode.value != before) {
        if (mode.value == 0 || mode.value == 1) {
            angle = mode.value == 0 ? 0 : 90;
            if (CjxEdit* edit = dx.Edit(angleField))
                edit->SetText(FormatTrimmedNumber(angle));
        }
        applyAngle.value = 1;
    } else if (dx.Saving()) {
        if (const CjxEdit* edit = dx.Edit(angleField); edit && edit->Modified())
            mode.value = 2;
    }
    NumberField(dx, "angle", angle, applyAngle, -360, 360, -1);
}

int CDlgPropCLine::OnApply()
{
    if (!applyAngle.value)
        return 0;
    // Modes 0 and 1 use exact unit vectors; cos of 90 degrees would leave a tiny x.
    tagDVT2D d{1, 0};
    if (mode.value == 1) {
        d = {0, 1};
    } else if (mode.value == 2) {
        // Stored y runs down, hence the minus: 30 gives about (0.866, -0.5), rising to the right
        // on the screen.
        const double a = angle * std::numbers::pi / 180;
        d = {std::cos(-a), std::sin(-a)};
    }
    int32_t width = 0, height = 0;
    Sheet().Site().PageSize(width, height);
    for (CKRsVt* entity : Sheet().entities) {
        auto* line = dynamic_cast<CKRVCline*>(entity);
        if (!line)
            continue;
        const tagDVT2D mid{(line->first.x + line->second.x) / 2,
                           (line->first.y + line->second.y) / 2};
        tagDVT2D a, b;
        if (ClipLineToSheet(width, height, mid, d, a, b)) {
            line->first = a;
            line->second = b;
        }
    }
    return 1;
}

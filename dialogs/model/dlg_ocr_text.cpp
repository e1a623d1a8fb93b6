#include "dialogs/model/dlg_ocr_text.h"

#include "dialogs/model/jx_ddx.h"

CDlgOcrText::CDlgOcrText(std::function<void()> preview)
    : CjxDialog(DialogKind::OcrText), preview_(std::move(preview))
{}

void CDlgOcrText::DoDataExchange(DataExchange& dx)
{
    dx.Text("text", text);
    dx.Check("deleteArea", deleteArea);
    dx.Check("fixedHeight", fixedHeight);
    (void)DDX_RangeDouble(dx, "height", height, 0, kMaxHeightMm, -1, fixedHeight ? 1 : 0);
}

bool CDlgOcrText::FieldEnabled(std::string_view field) const
{
    if (field == "height")
        return fixedHeight;
    if (field == "place")
        return !text.empty();
    return true;
}

int CDlgOcrText::OnButton(std::string_view button)
{
    // The values are taken before (ButtonTakesFields): a height out of
    // range is reported as the box is left, and no preview follows it.
    if ((button == "text" || button == "fixedHeight" || button == "height") && preview_)
        preview_();
    return kKeepOpen;
}

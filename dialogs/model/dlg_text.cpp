/*
 * Exchanges the text request with the dialog's fields; one function serves both directions.
 */
#include "dialogs/model/dlg_text.h"

void CDlgText::DoDataExchange(DataExchange& dx)
{
    dx.Text("text", request.text);
    // The face is edited in a local copy and put back through setFaceName.
    std::u16string face(request.font.face());
    dx.Text("face", face);
    if (dx.Saving())
        request.font.setFaceName(face);
    dx.Choice("fontHeight", request.font.height);
    dx.Check("fixedHeight", request.fixedHeight);
    double height = request.fixedHeightMm > 0 ? request.fixedHeightMm : kShownHeightMm;
    dx.RangeDouble("height", height, kMinHeightMm, kMaxHeightMm);
    if (dx.Saving())
        request.fixedHeightMm = height;
}

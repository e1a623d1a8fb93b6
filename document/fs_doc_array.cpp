// The array copy: the selection repeated on a grid of columns to the right
// and rows upwards, under one undo record.
//
//   OnEditCopyArray       command 33357: the counts and spacings from the
//                         array dialog, the spacings entered in the display
//                         unit and taken back in sheet mm
//   ArrayCopySelection    the copies themselves
//
// Vector mode stops the grid at the sheet: a column whose copy would start
// right of the sheet's width, and a row whose copy would lie wholly above
// its top edge, are not made, nor any after them. Raster mode pastes every
// cell; the engine clips what falls off the image.
#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_copy_array.h"
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "platform/ui.h"

namespace {

constexpr char16_t kEnterCountsAndSpacings[] = u"点数、間隔を入力してください。";

// A pixel coordinate that went through mm and back lands just beside the
// whole pixel it came from; the engine would truncate it to the one before.
double wholePixel(double v)
{
    const double whole = std::round(v);
    return std::fabs(v - whole) < 1e-6 ? whole : v;
}

} // namespace

void CFsDoc::OnEditCopyArray()
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_EDIT_COPY_ARRAY);
    // Lengths are entered at the scale of the drawing the user looks at.
    const CFsDoc& drawing = docApp().active ? *docApp().active : *this;
    int32_t numerator = 1, denominator = 1;
    drawing.GetMeasureScale(numerator, denominator);
    DisplayConversion conversion;
    conversion.unit = Options().DisplayUnit;
    conversion.ratio = numerator > 0 && denominator > 0 ? double(numerator) / denominator : 1.0;
    conversion.dpiX = resolutionX;
    conversion.dpiY = resolutionY;
    CDlgCopyArray dialog(conversion, 1, 1, 1.0, 1.0);

    frame.LockCommandBar(kEnterCountsAndSpacings);
    if (dialogHost().Show(dialog) == kIdOk) {
        SetModifiedFlag(1);
        {
            WaitCursor wait;
            (void)ArrayCopySelection(dialog.columns, dialog.rows, dialog.spacingXMm,
                                     dialog.spacingYMm); // a failure leaves the drawing as it was
        }
        frame.UpdateAllViews(*this, 0, nullptr);
    }
    frame.UnlockCommandBar();
    frame.SetLastCommand(ID_EDIT_COPY_ARRAY);
}

int CFsDoc::ArrayCopySelection(int32_t columns, int32_t rows, double dx, double dy)
{
    DBox box;
    if (!GetSelectionExtents(box))
        return 0; // the command is offered only with a selection
    DocumentChange change(*this);
    if (!vectorMode) {
        if (!HasLayerTable() || !change.Open(UNDO_COPY_ARRAY))
            return 0;
        CKImgLayer& layer = Layer(activeLayer);
        // A paste takes the point left of its first column and one row
        // below its last; the box's larger y is the last selected row, so
        // the copies start one row below it, in line with the selection.
        const gPoint base{wholePixel(box.minX * pixelsPerMmX),
                          wholePixel(box.maxY * pixelsPerMmY) + 1};
        const int copied =
            layer.CopySelectionArray(&base, columns, rows, dx, dy, pixelsPerMmX, pixelsPerMmY);
        (void)layer.CancelSelection(); // the copies stay where they were pasted
        layer.UpdateSelectionFlag();
        // The record keeps the layer as it now is, whatever the copy did.
        change.Close(1);
        return copied;
    }

    int32_t page[2] = {0, 0};
    if (HasLayerTable())
        MakeEngineLayerCurrent(activeLayer);
    (void)GetLayerImageSizeMm(0, page); // never below 1
    const double width = page[0];
    for (int32_t i = 1; i < columns; ++i)
        if (width < box.minX + dx * i) {
            columns = i;
            break;
        }
    for (int32_t j = 1; j < rows; ++j)
        if (box.maxY - dy * j < 0) {
            rows = j;
            break;
        }
    CKRsVtGrp& root = Root();
    const int copied = root.CopySelectedAtPoints(page, {box.minX, box.maxY}, columns, rows, dx, dy);
    (void)ClearSelection(0); // nothing selected is fine
    if (!change.Open(UNDO_COPY_ARRAY_VT))
        return copied; // the copies wait in the paste group
    const int pasted = root.PasteFromBuffer(nullptr, selection, 0);
    change.Close(pasted);
    return pasted;
}

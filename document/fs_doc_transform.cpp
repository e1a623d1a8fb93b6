// Commands that rotate and mirror the selection, turn layers, invert the
// active layer, resize every layer and scale the raster selection by two.
// Each change runs inside one undo record; a record that cannot open skips
// the change.
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_img_layer_select.h"
#include "dialogs/model/dlg_resize_new.h"
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

constexpr char16_t kTurnFailed[] = u"レイヤを回転できませんでした。";

// The selection centre in pixels. It comes in mm from whole-pixel bounds;
// the way back must not leave it just below the pixel, which the engine
// would truncate to the one before.
gPoint centreInPixels(const tagDVT2D& centre, double perMmX, double perMmY)
{
    const auto unblurred = [](double v) {
        const double whole = std::round(v);
        return std::fabs(v - whole) < 1e-6 ? whole : v;
    };
    return {unblurred(centre.x * perMmX), unblurred(centre.y * perMmY)};
}

// A side the picture engine can hold, with a tile directory it allows.
bool addressable(double width, double height)
{
    if (!(width >= 1 && height >= 1) || width > TPICTURE_MAX_SIDE || height > TPICTURE_MAX_SIDE)
        return false;
    const double tiles = std::ceil(width / 32) * std::ceil(height / 32);
    return tiles <= static_cast<double>(TPICTURE_MAX_TILES);
}

// Whole millimetres of a typed side; one beyond the int range is refused
// later as not addressable, so it only has to convert safely here.
int32_t wholeMm(double mm)
{
    if (!std::isfinite(mm))
        return 0;
    return static_cast<int32_t>(std::clamp(mm, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// ---------------------------------------------------------------------------
// Rotate and mirror

namespace {

// The selected entities are replaced by clones through the paste group (the
// record keeps the originals), which the transform then moves. From the
// removal on the drawing has changed: the answer is then 1 whatever the
// paste or the transform did, and the caller's record must end as a
// success, so that Undo gives the originals back. 0 when nothing changed.
template <class Transform>
int replaceSelectedThenTransform(CFsDoc& doc, const int32_t page[2], Transform transform)
{
    CKRsVtGrp& root = doc.Root();
    CKRsVtGrp& clones = VectorPasteGroup();
    (void)root.CopySelectedTo(page, clones, 0); // always 1
    // Room for the clones before anything goes: an append that cannot grow
    // the array would drop its entity.
    if (!root.ReserveMore(static_cast<size_t>(clones.Count())))
        return 0;
    auto removed = root.RemoveSelected(doc.selection);
    removed.clear(); // the undo record holds copies of its own
    try {
        (void)root.PasteFromBuffer(nullptr, doc.selection, 0); // always 1
        (void)transform(root);
    } catch (const std::bad_alloc&) {
        // Out of memory half way: the drawing keeps what it has, and the
        // record, ended as a success, holds the originals.
    }
    return 1;
}

// The rotation of the selection about `centre` (mm) by `angle` under its
// own record, 12 for the raster selection and 19 for the entities; a
// record that does not open skips it, telling why when `tell`.
void rotateUnderRecord(CFsDoc& doc, DocumentChange& change, tagDVT2D centre, double angle,
                       bool tell)
{
    const auto open = [&](int32_t type) {
        return tell ? change.OpenOrRefuse(type) : change.Open(type);
    };
    if (!doc.vectorMode) {
        if (doc.HasLayerTable() && open(UNDO_ROTATE)) {
            const gPoint c = centreInPixels(centre, doc.pixelsPerMmX, doc.pixelsPerMmY);
            change.Close(doc.Layer(doc.activeLayer).RotateSelection(&c, angle));
        }
        return;
    }
    if (!open(UNDO_ROTATE_VT))
        return;
    int32_t page[2] = {0, 0};
    if (doc.HasLayerTable())
        doc.MakeEngineLayerCurrent(doc.activeLayer);
    (void)GetLayerImageSizeMm(0, page); // never below 1
    if (replaceSelectedThenTransform(
            doc, page, [&](CKRsVtGrp& root) { return root.RotateSelected(centre, angle); }))
        change.Close(1);
    else
        change.Abandon();
}

} // namespace

void CFsDoc::OnEditRotate90L()
{
    rotateSelection(kPi / 2, ID_EDIT_ROTATE_90L);
}

void CFsDoc::OnEditRotate90R()
{
    rotateSelection(-kPi / 2, ID_EDIT_ROTATE_90R);
}

bool CFsDoc::beginSelectionTransform(tagDVT2D& centre)
{
    if (!GetSelectionCenter(centre))
        return false; // nothing selected: no record, no redraw
    if (!grips.empty())
        Operations().ClearOperationGrips();
    SetModifiedFlag(1);
    return true;
}

void CFsDoc::rotateSelection(double angle, uint32_t command)
{
    tagDVT2D centre{};
    if (!beginSelectionTransform(centre))
        return;
    DocumentChange change(*this, command);
    rotateUnderRecord(*this, change, centre, angle, true);
    Operations().RefreshTracker();
    change.Commit();
}

void CFsDoc::RotateSelectionAbout(tagDVT2D centre, double angle)
{
    WaitCursor wait;
    SetModifiedFlag(1);
    DocumentChange change(*this);
    rotateUnderRecord(*this, change, centre, angle, false);
    change.Commit();
}

void CFsDoc::OnEditMirror(int kind, uint32_t command)
{
    tagDVT2D centre{};
    if (!beginSelectionTransform(centre))
        return;
    DocumentChange change(*this, command);
    if (!vectorMode) {
        if (HasLayerTable() && change.OpenOrRefuse(UNDO_REVERSE)) {
            const gPoint c = centreInPixels(centre, pixelsPerMmX, pixelsPerMmY);
            change.Close(Layer(activeLayer).MirrorSelection(kind, &c));
        }
    } else {
        int32_t page[2] = {0, 0};
        GetSheetSize(page[0], page[1]); // the paper less margins without an image
        if (change.OpenOrRefuse(UNDO_REVERSE_VT)) {
            (void)replaceSelectedThenTransform(*this, page, [&](CKRsVtGrp& root) {
                for (uint32_t index : selection.indices)
                    root.At(static_cast<int32_t>(index))->Mirror(kind, page, centre);
                return 1;
            });
            change.Close(1);
        }
    }
    Operations().RefreshTracker();
    change.Commit();
}

// ---------------------------------------------------------------------------
// Turn layers

void CFsDoc::OnRasterTurn(int degrees)
{
    const uint32_t command = degrees == 90    ? ID_RASTER_R90
                             : degrees == 180 ? ID_RASTER_R180
                                              : ID_RASTER_R270;
    DocumentFrame& frame = documentFrame();
    if (!HasLayerTable())
        return;
    // The open selection goes to the cut work file before the layers turn.
    MakeEngineLayerCurrent(activeLayer);
    reditBounds bounds;
    if (GetLayerBounds(&bounds) == REDIT_OK && !(bounds.selection.xmin == bounds.selection.xmax &&
                                                 bounds.selection.ymin == bounds.selection.ymax))
        (void)Layer(activeLayer).CutSelectionToCutFile(); // a failed copy loses no pixel
    layerChoice.fill(1);
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < std::min(layerCount, IMG_LAYER_COUNT); ++i)
        names.emplace_back(Layer(i).name);
    CDlgImgLayerSelect choice(std::move(names), layerChoice);
    if (dialogHost().Show(choice) != kIdOk)
        return;
    layerChoice = choice.Choice();

    WaitCursor wait;
    SetModifiedFlag(1);
    (void)ClearSelection(0); // the turn redraws everything below
    const double t = degrees * kPi / 180;
    UndoTurnBlock block;
    block.angle = t;
    for (int32_t i = 0; i < layerCount; ++i)
        block.turned[static_cast<size_t>(i)] = layerChoice[static_cast<size_t>(i)];
    UndoParam param;
    param.turn = &block;
    // Without its record the turn could not be taken back: nothing turns.
    DocumentChange change(*this, command);
    if (!change.OpenOrRefuse(UNDO_TURN, param))
        return;

    // The sheet before the turn, in mm.
    MakeEngineLayerCurrent(activeLayer);
    const reditLayerStatus before = CurrentLayerStatus();
    const double W = before.imageWidth / pixelsPerMmX;
    const double H = before.imageHeight / pixelsPerMmY;

    // The survey frame turns with the sheet.
    const SurveyFrame surveyBefore = survey;
    const double s = std::sin(-t), c = std::cos(-t);
    const double ox = survey.offsetX, oy = survey.offsetY;
    survey.offsetX = c * ox - s * oy;
    survey.offsetY = s * ox + c * oy - s * W;
    survey.rotation -= t;
    if (std::fabs(survey.rotation) < 1e-6)
        survey.rotation = 0;
    else if (survey.rotation > 2 * kPi)
        survey.rotation -= 2 * kPi;
    else if (survey.rotation < 0)
        survey.rotation += 2 * kPi;

    int result = 1;
    bool allChosen = true;
    bool outgrown = false;
    gExtents lastBounds{};
    for (int32_t i = 0; i < layerCount; ++i) {
        CKImgLayer& layer = Layer(i);
        MakeEngineLayerCurrent(i);
        if (!layerChoice[static_cast<size_t>(i)]) {
            allChosen = false;
            continue;
        }
        if (!layer.TurnImage(t)) {
            // Part-way: the layers already turned go back, and so does
            // the survey frame; the record that holds nothing is dropped.
            for (int32_t j = 0; j < i; ++j)
                if (layerChoice[static_cast<size_t>(j)])
                    (void)Layer(j).TurnImage(-t); // quarter turns are exact both ways
            survey = surveyBefore;
            change.Abandon();
            MakeEngineLayerCurrent(activeLayer);
            (void)ui().messageBox(kTurnFailed, u"", MessageButtons::Ok, MessageIcon::Error);
            frame.UpdateAllViews(*this, 0, nullptr);
            return;
        }
        reditBounds b;
        (void)GetLayerBounds(&b); // zeros without an image
        if (!(b.image.xmin == b.image.xmax && b.image.ymin == b.image.ymax))
            lastBounds = b.image; // a blank layer counts as the one before it
        if (lastBounds.xmax / pixelsPerMmX > W || lastBounds.ymax / pixelsPerMmY > H)
            outgrown = true;
    }

    if (degrees != 180 && !allChosen) {
        // Layers turned and kept must share one canvas.
        int32_t width = static_cast<int32_t>(std::lround(W));
        int32_t height = static_cast<int32_t>(std::lround(H));
        if (outgrown) {
            block.paperIndex = paperIndex;
            block.userWidth = width;
            block.userHeight = height;
            undo_->SetTurnPage(block.paperIndex, block.userWidth, block.userHeight);
            width = height = std::max(width, height);
            paperIndex = kPaperUser;
        }
        userWidth = width;
        userHeight = height;
        UpdateSheetSize(); // a record opened next keeps the sheet these give
        gPoint origin{0, 0};
        for (int32_t i = 0; i < layerCount; ++i)
            result =
                Layer(i).ResizeCanvas(userWidth * pixelsPerMmX, userHeight * pixelsPerMmY, &origin);
    } else if ((degrees == 90 || degrees == 270) && paperIndex != kPaperUser) {
        orientation = orientation == 1 ? 0 : 1;
        UpdateSheetSize(); // the sheet stands the other way, as redo leaves it
    }

    MakeEngineLayerCurrent(activeLayer);
    change.Close(result);
    change.Commit();
}

// ---------------------------------------------------------------------------
// Invert

void CFsDoc::OnModifyInvert()
{
    {
        WaitCursor wait;
        OnInvertImage();
    }
    documentFrame().SetLastCommand(ID_MODIFY_INVERT);
}

void CFsDoc::OnInvertImage()
{
    if (!HasLayerTable())
        return;
    SetModifiedFlag(1);
    // Select-all in raster mode ends whatever selection ran; the invert
    // itself acts on the whole image.
    const int32_t savedMode = vectorMode;
    vectorMode = 0;
    OnSelectAll();
    (void)Layer(activeLayer).SelectWholeImage(1, 1); // an empty image had nothing selected
    vectorMode = savedMode;
    DocumentChange change(*this); // OnModifyInvert stores its own last command
    if (change.OpenOrRefuse(UNDO_INVERT))
        change.Close(Layer(activeLayer).InvertImage());
    change.Commit();
}

// ---------------------------------------------------------------------------
// Resize every layer

namespace {

void deselectForResize(CFsDoc& doc)
{
    if (!doc.vectorMode) {
        (void)doc.Layer(doc.activeLayer).SelectWholeImage(1, 1); // nothing selected is fine
        return;
    }
    if (doc.selection.indices.empty())
        return;
    const int32_t filter = SelectionFilterSwitch;
    SelectionFilterSwitch = 0;
    (void)doc.Root().SelectAll(1, &doc.selection); // deselecting cannot fail
    SelectionFilterSwitch = filter;
}

} // namespace

void CFsDoc::OnModifyResize()
{
    DocumentFrame& frame = documentFrame();
    frame.LockCommandBar(u"ダイアログからサイズ、解像度を選択してください。");
    if (HasLayerTable())
        resizeAllLayers();
    frame.UnlockCommandBar();
    frame.SetLastCommand(ID_MODIFY_RESIZE);
}

void CFsDoc::resizeAllLayers()
{
    MakeEngineLayerCurrent(activeLayer);
    const reditLayerStatus status = CurrentLayerStatus();
    ResizeSettings dialog;
    dialog.scaleNumerator = scaleNumerator;
    dialog.scaleDenominator = scaleDenominator;
    dialog.widthPixels = status.imageWidth;
    dialog.heightPixels = status.imageHeight;
    dialog.rowDpi = status.imageRowDpi;
    dialog.columnDpi = status.imageColumnDpi;
    dialog.paperIndex = paperIndex;
    dialog.orientation = orientation;
    dialog.keepAspect = true;
    dialog.aspect = status.imageWidth > 0 ? status.imageHeight / status.imageWidth : 1;
    CDlgResizeNew resize(dialog);
    if (dialogHost().Show(resize) != kIdOk)
        return;
    resize.Answer(dialog);
    if (CFsDoc* active = docApp().active)
        active->SetMeasureScale(resize.scaleNumerator, resize.scaleDenominator);

    // The new pixel size. Sizes taken from a paper or from millimetres are
    // already at the new resolution; only sizes carried over from the old
    // pixels follow the resolution ratio.
    const double D = dialog.dpi;
    const double oldDpi = status.imageColumnDpi;
    const double perMm = D / 25.4;
    double w = status.imageWidth, h = status.imageHeight;
    bool fromOldPixels = false;
    // The sheet follows the new size in mm: undo and redo size every layer
    // to the sheet the page values they keep give.
    int32_t newUserWidth = userWidth, newUserHeight = userHeight;
    int32_t newSheetWidth = sheetWidth, newSheetHeight = sheetHeight;
    if (dialog.paperIndex != paperIndex) {
        if (dialog.paperIndex >= 0 && dialog.paperIndex < kPaperUser) {
            const int32_t longSide = kPaperSizes[dialog.paperIndex][0];
            const int32_t shortSide = kPaperSizes[dialog.paperIndex][1];
            const bool landscape = dialog.orientation == 1;
            newSheetWidth = landscape ? longSide : shortSide;
            newSheetHeight = landscape ? shortSide : longSide;
            w = newSheetWidth * perMm;
            h = newSheetHeight * perMm;
        } else {
            w = dialog.widthMm * perMm;
            h = dialog.heightMm * perMm;
            newUserWidth = newSheetWidth = wholeMm(dialog.widthMm);
            newUserHeight = newSheetHeight = wholeMm(dialog.heightMm);
        }
    } else if (dialog.orientation != orientation && paperIndex != kPaperUser) {
        std::swap(w, h);
        std::swap(newSheetWidth, newSheetHeight);
        fromOldPixels = true;
    } else if (D == oldDpi) {
        w = dialog.widthMm * perMm;
        h = dialog.heightMm * perMm;
        newUserWidth = newSheetWidth = wholeMm(dialog.widthMm);
        newUserHeight = newSheetHeight = wholeMm(dialog.heightMm);
    } else {
        fromOldPixels = true;
    }
    const bool resolutionChanged = D != oldDpi;
    const double f = resolutionChanged && oldDpi > 0 ? D / oldDpi : 1;
    if (fromOldPixels && resolutionChanged) {
        w = std::trunc(f * w);
        h = std::trunc(f * h);
    }
    // Refused before anything changes: a size the engine cannot hold.
    if (!(D > 0) || !addressable(w, h) ||
        !addressable(status.imageWidth * f, status.imageHeight * f)) {
        (void)ui().messageBox(u"指定されたサイズ、解像度の画像は作成できません。", u"",
                              MessageButtons::Ok, MessageIcon::Error);
        return;
    }

    SetModifiedFlag(1);
    WaitCursor wait;
    deselectForResize(*this);
    DocumentChange change(*this); // OnModifyResize stores the last command, also on cancel
    if (change.OpenOrRefuse(UNDO_RESIZE)) {
        // The page values change together with the layers.
        if (dialog.paperIndex != paperIndex) {
            paperIndex = dialog.paperIndex;
            orientation = dialog.orientation;
            resolutionX = resolutionY = D;
            pixelsPerMmX = pixelsPerMmY = perMm;
        } else if (dialog.orientation != orientation && paperIndex != kPaperUser) {
            orientation = dialog.orientation;
        }
        userWidth = newUserWidth;
        userHeight = newUserHeight;
        sheetWidth = newSheetWidth;
        sheetHeight = newSheetHeight;
        if (resolutionChanged) {
            resolutionX = resolutionY = D;
            pixelsPerMmX = pixelsPerMmY = perMm;
        }

        const int32_t savedMode = vectorMode;
        vectorMode = 0;
        const bool speckles = drawableOnly != 0;
        const double speckleW = Options().SpeckleX * pixelsPerMmX;
        const double speckleH = Options().SpeckleY * pixelsPerMmY;
        gPoint origin{0, 0};
        int result = 1;
        for (int32_t i = 0; i < layerCount; ++i) {
            CKImgLayer& layer = Layer(i);
            MakeEngineLayerCurrent(i);
            (void)ResetLayerDpi(D, D); // a layer without image keeps none
            const auto scale = [&] {
                if (layer.blank)
                    return;
                (void)layer.SelectWholeImage(1, 0); // start from an empty selection
                (void)layer.SelectWholeImage(0, 0);
                result = layer.ScaleSelection(f, f, &origin, 0);
                (void)layer.SelectWholeImage(1, 0); // the scaled image stays in place
            };
            if (resolutionChanged && f > 1) {
                result = layer.ResizeCanvas(w, h, &origin);
                if (speckles)
                    (void)layer.SelectSpeckles(0, speckleW, speckleH);
                scale();
                if (speckles)
                    (void)layer.SelectSpeckles(1, speckleW, speckleH);
            } else if (resolutionChanged) {
                if (speckles)
                    (void)layer.SelectSpeckles(0, speckleW, speckleH);
                scale();
                result = layer.ResizeCanvas(w, h, &origin);
                if (speckles)
                    (void)layer.SelectSpeckles(1, speckleW, speckleH);
            } else {
                result = layer.ResizeCanvas(w, h, &origin);
            }
        }
        vectorMode = savedMode;
        MakeEngineLayerCurrent(activeLayer);
        change.Close(result);
    }
    change.Commit();
}

// ---------------------------------------------------------------------------
// Scale the raster selection by two

void CFsDoc::OnScaleSelectionBy2()
{
    DocumentChange change(*this);
    SetModifiedFlag(1);
    if (HasLayerTable() && Layer(activeLayer).rasterScaleFlag) {
        MakeEngineLayerCurrent(activeLayer);
        reditBounds bounds;
        (void)GetLayerBounds(&bounds); // zeros: the image origin is the fixed point
        gPoint fixed{bounds.image.xmin, bounds.image.ymin};
        const gExtents& s = bounds.selection;
        if (!(s.xmin == s.xmax && s.ymin == s.ymax))
            fixed = {s.xmin, s.ymin};
        // A transform of the selection in place, recorded as the selection
        // transform records its moves.
        if (change.OpenOrRefuse(UNDO_MOVE_TRANS))
            change.Close(Layer(activeLayer).ScaleSelection(2.0, 2.0, &fixed, 0));
    }
    change.Commit();
}

/*
 * Builds and tears down the document and keeps its layer table, title, sheet size and small
 * services in step. The constructor takes page and resolution settings from the options and
 * derives the sheet size, but allocates no layers. AllocLayerTable makes the records and sets the
 * layer count to 1; CreateMissingLayers then fills the rest from the engine layer current at that
 * moment. Layer() checks nothing, so the lookups by number test for a table and the range first.
 */
#include "document/fs_doc.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "platform/recording_dc.h"
#include "platform/text.h"
#include "platform/ui.h"

std::u16string DefaultLayerName(int32_t index)
{
    char text[16];
    std::snprintf(text, sizeof text, "LAYER%d", index + 1);
    return toUtf16(text);
}

namespace {

void setName(CKImgLayer& layer, std::u16string_view name)
{
    // Cuts the name to leave room for a terminator; the zero fill supplies it, and LayerName
    // relies on it when it reads the array as a string.
    const size_t n = std::min(name.size(), size_t{IMG_LAYER_NAME_SIZE - 1});
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    std::copy_n(name.begin(), n, layer.name);
}

// The empty name matters: CreateMissingLayers gives a default name only to records whose first
// character is zero.
void resetRecord(CKImgLayer& layer)
{
    layer.colorIndex = 0;
    layer.visible = 1;
    setName(layer, u"");
    layer.guid = Guid{};
}

// Screen width in mm per pixel, times four, as the screen reports it.
double measureScreenFactor()
{
    const auto screen = createScreenContext();
    const DeviceCaps& caps = screen->caps();
    // The result is the width of four pixels: 320 mm over 1280 pixels gives 1.0. A screen
    // reporting no pixels also gives 1.0, which avoids a division by zero.
    return caps.horzRes > 0 ? caps.horzSizeMm * 4.0 / caps.horzRes : 1.0;
}

} // namespace

// The undo manager receives a reference to root_, so root_ must stay declared before undo_ in the
// class.
CFsDoc::CFsDoc()
    : undo_(std::make_unique<CKUndoMgr>(*this, root_)), operations_(makeDocumentOperations(*this))
{
    const PageSetupDefaults& page = Options().PageSetup;
    paperIndex = page.settings[0];
    userWidth = page.settings[1];
    userHeight = page.settings[2];
    orientation = page.settings[3];
    std::copy(std::begin(page.margins), std::end(page.margins), margins);
    // kPaperUser itself is allowed: it selects the user size instead of a table row.
    if (paperIndex < 0 || paperIndex > kPaperUser)
        paperIndex = 1;
    UpdateSheetSize();
    resolutionX = resolutionY = Options().DefaultDpi;
    // Both axes share one resolution here; 200 dpi gives about 7.874 pixels per mm.
    pixelsPerMmX = pixelsPerMmY = resolutionX / 25.4;
    screenFactor = measureScreenFactor();
    hatchValues = HatchValuesOf(Options().Hatch);
    root_.SetDocument(this);
}

CFsDoc::~CFsDoc()
{
    // Cleared before the command bar is refreshed below, so the application no longer points at a
    // document being destroyed.
    if (docApp().active == this)
        docApp().active = nullptr;
    FreeLayerTable();
    documentFrame().RefreshCommandBar(false);
    UnlockFiles();
    undo_->Clear();
}

void CFsDoc::UpdateSheetSize()
{
    int32_t longSide = userWidth;
    int32_t shortSide = userHeight;
    if (paperIndex >= 0 && paperIndex < kPaperUser) {
        longSide = kPaperSizes[paperIndex][0];
        shortSide = kPaperSizes[paperIndex][1];
    }
    // The first size is the width in landscape and the height otherwise: a user size of 420 by 297
    // gives a sheet 297 wide and 420 high when orientation is not 1.
    sheetWidth = orientation == 1 ? longSide : shortSide;
    sheetHeight = orientation == 1 ? shortSide : longSide;
}

// ---------------------------------------------------------------------------
// Layer table

bool CFsDoc::AllocLayerTable()
{
    try {
        // If the allocation throws, the assignment never happens and an earlier table stays; on
        // success the earlier table is destroyed.
        layers_ = std::make_unique<std::array<CKImgLayer, IMG_LAYER_COUNT>>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = std::max(layerCount, 0); i < IMG_LAYER_COUNT; ++i)
        resetRecord(Layer(i));
    layerCount = 1;
    return true;
}

void CFsDoc::FreeLayerTable()
{
    // The layer count is left as it was, so HasLayerTable, not the count, tells whether Layer()
    // may be used.
    layers_.reset();
}

void CFsDoc::MakeEngineLayerCurrent(int32_t index)
{
    MakeLayerCurrent(Layer(index).engineLayer);
}

bool CFsDoc::CreateMissingLayers()
{
    // Read once, before any image is made: the caller must have the layer whose size the others
    // should take current on entry.
    const reditLayerStatus status = CurrentLayerStatus();
    for (int32_t i = std::max(layerCount, 0); i < IMG_LAYER_COUNT; ++i) {
        CKImgLayer& layer = Layer(i);
        // An engine layer of -1 means no image yet; layers that already have one keep it.
        if (layer.engineLayer == -1 &&
            !layer.CreateBlankImage(status.imageWidth, status.imageHeight, resolutionY,
                                    resolutionX)) {
            FreeLayerTable();
            (void)ui().messageBox(kCannotOpenDrawing, u"", MessageButtons::Ok,
                                  MessageIcon::Warning);
            return false;
        }
        if (layer.name[0] == u'\0')
            setName(layer, DefaultLayerName(i));
    }
    layerCount = IMG_LAYER_COUNT;
    return true;
}

// ---------------------------------------------------------------------------
// Modified flag and title

void CFsDoc::SetModifiedFlag(int32_t value)
{
    if (value == 0) {
        if (modified_ != 0) {
            // The mark begins with a space, so cutting there leaves no trailing blank. It also
            // drops the folder behind the mark: "a.rvd [更新] /work/" becomes "a.rvd".
            const size_t mark = title_.find(kModifiedMark);
            if (mark != std::u16string::npos)
                title_.resize(mark);
        }
        modified_ = 0;
        return;
    }
    // With a path the title is rebuilt on each call; without one the mark is appended only if
    // absent, so repeated calls do not pile it up.
    if (!pathName_.empty()) {
        const std::u16string name = pathName_.filename().u16string();
        if (pathName_.has_extension()) {
            std::u16string folder = pathName_.parent_path().u16string();
            if (!folder.empty() && folder.back() != u'/')
                folder += u'/';
            title_ = name + kModifiedMark + u" " + folder;
        } else {
            title_ = name + kModifiedMark;
        }
    } else if (title_.find(kModifiedMark) == std::u16string::npos) {
        title_ += kModifiedMark;
    }
    modified_ = value;
}

void CFsDoc::SetTitle(const std::u16string& title)
{
    // The argument counts only while the document has no path; afterwards the file name and folder
    // decide.
    if (pathName_.empty()) {
        title_ = title;
        return;
    }
    title_ = pathName_.filename().u16string();
    if (pathName_.has_extension()) {
        std::u16string folder = pathName_.parent_path().u16string();
        if (!folder.empty() && folder.back() != u'/')
            folder += u'/';
        title_ += u" " + folder;
    }
}

// ---------------------------------------------------------------------------
// Sheet and entities

void CFsDoc::GetSheetSize(int32_t& width, int32_t& height)
{
    int32_t size[2] = {0, 0};
    if (HasLayerTable()) {
        // A side effect callers must expect: the active layer's engine layer is current
        // afterwards.
        MakeEngineLayerCurrent(activeLayer);
        const reditLayerStatus s = CurrentLayerStatus();
        const auto mm = [](double pixels, double dpi) {
            // Rounds to the nearest mm: 3307 pixels at 200 dpi are 419.99 mm, so 420. A resolution
            // of 0 gives 0, which leads to the fallback below.
            return dpi > 0 ? static_cast<int32_t>(pixels / (dpi / 25.4) + 0.5) : 0;
        };
        size[0] = mm(s.imageWidth, s.imageColumnDpi);
        size[1] = mm(s.imageHeight, s.imageRowDpi);
    }
    if (size[0] < 1 || size[1] < 1) {
        size[0] = static_cast<int32_t>(sheetWidth - margins[0] - margins[2]);
        size[1] = static_cast<int32_t>(sheetHeight - margins[1] - margins[3]);
    }
    width = size[0];
    height = size[1];
}

int CFsDoc::SelectEntity(int32_t index)
{
    if (index < 0 || index >= root_.Count())
        return 0;
    CKRsVt& entity = *root_.At(index);
    // An entity already selected is not entered in the selection record again, yet the call still
    // returns 1.
    if (!entity.IsSelected()) {
        entity.status |= kStatusSelected;
        selection.UpdateEntity(entity, static_cast<uint32_t>(index), 0);
    }
    return 1;
}

// Counts only the root group's direct members. The return value is the count, so 0 is no failure.
int CFsDoc::RecountConstructionLines()
{
    int32_t count = 0;
    for (int32_t i = 0; i < root_.Count(); ++i)
        if (root_.At(i)->GetType() == kTypeCline)
            ++count;
    root_.constructionCount = count;
    return count;
}

// ---------------------------------------------------------------------------
// Document services

void CFsDoc::GetMeasureScale(int32_t& numerator, int32_t& denominator) const
{
    numerator = scaleNumerator;
    denominator = scaleDenominator;
}

void CFsDoc::SetMeasureScale(int32_t numerator, int32_t denominator)
{
    scaleNumerator = numerator;
    scaleDenominator = denominator;
}

void CFsDoc::SetSurveyOffset(int32_t x, int32_t y)
{
    survey.originX = x;
    survey.originY = y;
}

// The names cross here: SetSurveyOffset fills the frame's origin in whole metres, while this fills
// its offset on the sheet in mm.
void CFsDoc::SetMeasureOrigin(double x, double y, double angle, int32_t yReversed)
{
    survey.offsetX = x;
    survey.offsetY = y;
    survey.rotation = angle;
    survey.flip = yReversed;
}

// Unlike GetSheetSize, this asks for the layer by its engine number, does not round and uses the
// document's own scale: 2339 pixels at 7.874 per mm give about 297.05.
double CFsDoc::SheetHeightMm() const
{
    if (!HasLayerTable() || Layer(activeLayer).engineLayer < 0)
        return 0;
    reditLayerStatus s;
    (void)GetLayerStatus(Layer(activeLayer).engineLayer, &s); // zeros without an image
    return pixelsPerMmY > 0 ? s.imageHeight / pixelsPerMmY : 0;
}

bool CFsDoc::BeginUndoRecord(int32_t type, int32_t param, int32_t count)
{
    return undo_->BeginRecord(type, param, count) != 0;
}

void CFsDoc::EndUndoRecord(int32_t result)
{
    undo_->EndRecord(result);
}

int32_t CFsDoc::LayerVisible(int32_t layer) const
{
    // The limit is the table's size, not layerCount. A result of 0 can mean hidden, out of range
    // or no table.
    if (!HasLayerTable() || layer < 0 || layer >= IMG_LAYER_COUNT)
        return 0;
    return Layer(layer).visible;
}

int32_t CFsDoc::LayerColor(int32_t layer) const
{
    if (!HasLayerTable() || layer < 0 || layer >= IMG_LAYER_COUNT)
        return 0;
    return Layer(layer).colorIndex;
}

std::u16string CFsDoc::LayerName(int32_t layer) const
{
    if (!HasLayerTable() || layer < 0 || layer >= IMG_LAYER_COUNT)
        return {};
    return Layer(layer).name;
}

void CFsDoc::UnlockFiles()
{
    for (int* fd : {&documentLock_, &rasterLock_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

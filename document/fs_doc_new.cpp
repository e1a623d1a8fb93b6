// New, close and command routing of the document.
//
// New runs in one of three ways (a document embedded in another program
// does not exist here):
//   silent       the application's silent-open flag: the page, resolution,
//                scale, layer colours and names of the active document,
//                nothing asked (batch conversion and vector output);
//   interactive  the first New of the run only marks that it happened,
//                since start-up creates no drawing; later ones ask the
//                new-file dialog, whose values become the defaults;
//   backup       while a backup is saved or restored: the current page
//                settings, nothing asked.
// Each ends with 255 layers of the sheet's pixel size, named.
#include "document/fs_doc.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_new_file.h"
#include "document/doc_frame.h"
#include "document/doc_open.h"
#include "document/doc_operations.h"
#include "document/doc_save.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "platform/ui.h"
#include "raster/edit/img_display.h"

namespace {

void nameLayer(CKImgLayer& layer, std::u16string_view name)
{
    const size_t n = std::min(name.size(), size_t{IMG_LAYER_NAME_SIZE - 1});
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    std::copy_n(name.begin(), n, layer.name);
}

// The sheet less its margins in pixels: the size of a new layer 0.
double printableWidth(const CFsDoc& doc)
{
    return (doc.sheetWidth - doc.margins[0] - doc.margins[2]) * doc.pixelsPerMmX;
}

double printableHeight(const CFsDoc& doc)
{
    return (doc.sheetHeight - doc.margins[1] - doc.margins[3]) * doc.pixelsPerMmY;
}

void setResolution(CFsDoc& doc, double x, double y)
{
    doc.resolutionX = x;
    doc.resolutionY = y;
    doc.pixelsPerMmX = x / 25.4;
    doc.pixelsPerMmY = y / 25.4;
}

// Every view zooms to the whole sheet and the select operation starts.
void showNewDrawing(CFsDoc& doc)
{
    DocumentFrame& frame = documentFrame();
    frame.PlaceViews(doc, CMD_ZOOM_RESET);
    doc.grips.clear();
    doc.Operations().StartOperation(CMD_SELECT);
}

bool cannotMakeImage(CFsDoc& doc)
{
    doc.FreeLayerTable();
    (void)ui().messageBox(kCannotOpenDrawing, u"", MessageButtons::Ok, MessageIcon::Warning);
    return false;
}

} // namespace

bool CFsDoc::OnNewDocument()
{
    DocumentApp& app = docApp();

    if (app.silentOpen && !app.backupRunning) {
        CFsDoc* active = app.active;
        if (!active || active == this || !active->HasLayerTable())
            return false;
        paperIndex = active->paperIndex;
        userWidth = active->userWidth;
        userHeight = active->userHeight;
        orientation = active->orientation;
        std::copy(std::begin(active->margins), std::end(active->margins), margins);
        screenFactor = active->screenFactor;
        // The sheet is the active layer's image as it stands, which may
        // differ from the paper after a resize.
        active->MakeEngineLayerCurrent(active->activeLayer);
        int32_t size[2] = {0, 0};
        (void)GetLayerImageSizeMm(0, size); // never below 1 mm
        sheetWidth = size[0];
        sheetHeight = size[1];
        const reditLayerStatus status = CurrentLayerStatus();
        setResolution(*this, status.imageColumnDpi, status.imageRowDpi);
        scaleNumerator = active->scaleNumerator;
        scaleDenominator = active->scaleDenominator;
        if (!AllocLayerTable())
            return false;
        if (!Layer(0).CreateBlankImage(sheetWidth * pixelsPerMmX, sheetHeight * pixelsPerMmY,
                                       resolutionY, resolutionX))
            return cannotMakeImage(*this);
        if (!CreateMissingLayers())
            return false;
        for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i) {
            Layer(i).colorIndex = active->Layer(i).colorIndex;
            nameLayer(Layer(i), active->Layer(i).name);
        }
        showNewDrawing(*this);
        return true;
    }

    if (!app.backupRunning) {
        if (!app.firstNewDone) {
            app.firstNewDone = true;
            return false;
        }
        PageSetupDefaults& defaults = Options().PageSetup;
        NewFileSettings settings;
        settings.dpi = Options().DefaultDpi;
        settings.paperIndex = defaults.settings[0];
        settings.customWidth = defaults.settings[1];
        settings.customHeight = defaults.settings[2];
        settings.orientation = defaults.settings[3];
        // The dialog checks the margins in the display unit; they are kept
        // in mm.
        for (int i = 0; i < 4; ++i)
            settings.margins[i] = MmToCurrentUnit(defaults.margins[i]);
        settings.scaleNumerator = 1;
        settings.scaleDenominator = 1;
        static_assert(CDlgNewFile::kMaxDpi == kMaxSheetDpi);
        CDlgNewFile dialog(settings);
        if (dialogHost().Show(dialog) != kIdOk)
            return false;
        settings = dialog.settings;

        Options().DefaultDpi = settings.dpi;
        defaults.settings[0] = settings.paperIndex;
        defaults.settings[1] = int32_t(std::lround(settings.customWidth));
        defaults.settings[2] = int32_t(std::lround(settings.customHeight));
        defaults.settings[3] = settings.orientation;
        paperIndex = settings.paperIndex;
        userWidth = defaults.settings[1];
        userHeight = defaults.settings[2];
        orientation = settings.orientation;
        std::copy(std::begin(defaults.margins), std::end(defaults.margins), margins);
        UpdateSheetSize();
        scaleNumerator = settings.scaleNumerator;
        scaleDenominator = settings.scaleDenominator;
        survey = SurveyFrame{};
        survey.offsetY = sheetHeight;
        survey.flip = 1;
        setResolution(*this, settings.dpi, settings.dpi);

        if (!AllocLayerTable())
            return false;
        if (!Layer(0).CreateBlankImage(printableWidth(*this), printableHeight(*this), resolutionY,
                                       resolutionX))
            return cannotMakeImage(*this);
        nameLayer(Layer(0), DefaultLayerName(0));
        if (!CreateMissingLayers())
            return false;
        activeLayer = 0;
        for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
            Layer(i).colorIndex = (i % 7) * 2;
        showNewDrawing(*this);
        return true;
    }

    // A backup rebuilds the drawing over this layer 0 afterwards, so a
    // layer 0 without an image does not stop it; CreateMissingLayers then
    // decides.
    if (!AllocLayerTable())
        return false;
    (void)Layer(0).CreateBlankImage(printableWidth(*this), printableHeight(*this), resolutionY,
                                    resolutionX);
    nameLayer(Layer(0), DefaultLayerName(0));
    if (!CreateMissingLayers())
        return false;
    activeLayer = 0;
    return true;
}

void CFsDoc::OnCloseDocument()
{
    if (HasLayerTable()) {
        for (int32_t i = std::min(layerCount, IMG_LAYER_COUNT) - 1; i >= 0; --i) {
            CKImgLayer& layer = Layer(i);
            if (layer.engineLayer < 0)
                continue;
            // The record no longer owns an image: its destructor closes nothing.
            layer.CloseImage();
        }
        // The recorded runs belong to the images just closed.
        FreeRasterSegmentList();
    }
    UnlockFiles();
    DocumentFrame& frame = documentFrame();
    frame.RefreshLayerCombo();
    frame.SetLastCommand(ID_FILE_CLOSE);
}

// ---------------------------------------------------------------------------
// Command routing

namespace {

struct DocumentHandler {
    uint32_t command;
    void (CFsDoc::*handler)();
};

// The commands the document handles itself.
constexpr DocumentHandler kDocumentHandlers[] = {
    {ID_SELECT_FILTERSET, &CFsDoc::OnFilterSettings},
    {CMD_TOGGLE_COLOR_R, &CFsDoc::OnToggleColorR},
    {ID_FILE_SAVE, &CFsDoc::OnFileSave},
    {ID_FILE_SAVE_AS, &CFsDoc::OnFileSaveAs},
    {ID_EDIT_V2R, &CFsDoc::OnEditV2R},
    {ID_EDIT_EDGE, &CFsDoc::OnEditEdge},
    {CMD_DESELECT_MODIFIED, &CFsDoc::OnDeselectModified},
    {ID_MODIFY_AREA, &CFsDoc::OnModifyArea},
    {ID_MODIFY_VEC_TEXT, &CFsDoc::OnModifyVecText},
    {CMD_VECTORIZE_ALL, &CFsDoc::OnVectorizeAll},
    {CMD_VECTORIZE_SIMPLE, &CFsDoc::OnVectorizeSimple},
};

} // namespace

bool CFsDoc::OnCmdMsg(uint32_t command)
{
    // The main frame switches its fly-out toolbar buttons to the command
    // before the command reaches anyone; that is the frame's own business.
    //
    // A command that starts an operation belongs to the operation manager
    // even when the document has a handler of the same id.
    if (Operations().RouteToOperations(command))
        return true;
    for (const DocumentHandler& h : kDocumentHandlers) {
        if (h.command == command) {
            (this->*h.handler)();
            return true;
        }
    }
    return false;
}

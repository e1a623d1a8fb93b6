// Image layer: the shared layer numbers, the work files, the preamble every
// operation starts with, and the layer operations (create, load, turn,
// invert, resize, save, size).
//
// Ownership of engine layers: a record holds at most one. CreateBlankImage
// and LoadImageFile into a new layer close the record's previous layer
// once the new image is in place, so a re-created or re-loaded layer
// (warp reloads its layer) never leaves a full image behind in the engine;
// a load that fails closes the new layer instead and keeps the old one.
#include "raster/edit/img_layer.h"

#include "raster/edit/img_display.h"

#include "environment/option_values.h"
#include "platform/file.h"
#include "platform/text.h"
#include "raster/edit/redit_state.h"

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>

int32_t currentRasterLayerNumber = 0;
// -1 until the first layer is made current: the engine keeps no record of
// layer 0 before REDIT_SET_CUR_RAST_LAYER names it.
int32_t engineCurrentLayerNumber = -1;
int32_t nextRasterLayerNumber = 0;

namespace {

// A zoom function that draws nothing: while it is installed the engine's
// own redisplays after each command cost nothing; the view repaints later.
void drawNothing(int32_t, int32_t, int32_t) {}

// A work folder of the process's own, removed with its files when the
// process ends normally. Only the process that made it removes it: a child
// forked after it was made and ending through exit() leaves it alone. It
// is held while the process lives, so that the next run clears what a
// killed one left and never a live one's.
class PrivateWorkFolder {
public:
    PrivateWorkFolder()
    {
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        (void)removeStaleHeldFolders(temporary, kPrefix);
        path_ = createHeldFolder(temporary, kPrefix);
    }
    ~PrivateWorkFolder()
    {
        std::error_code ec;
        if (!path_.empty() && ::getpid() == owner_)
            std::filesystem::remove_all(path_, ec); // best effort at exit
    }
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    static constexpr char kPrefix[] = "tmwork.";
    std::filesystem::path path_;
    pid_t owner_ = ::getpid();
};

std::filesystem::path workFolder()
{
    const std::filesystem::path& named = Options().WorkFolder;
    if (!named.empty())
        return named;
    // No work folder named (a headless run): a private folder of our own,
    // never a shared or the current one; mkdtemp makes its name unique, so
    // processes side by side never share one.
    static const PrivateWorkFolder privateFolder;
    return privateFolder.path();
}

void makeCurrent(int32_t layer)
{
    if (layer < 0 || layer == engineCurrentLayerNumber)
        return;
    reditCurRastLayer h{layer};
    (void)RasterEdit(REDIT_SET_CUR_RAST_LAYER, &h); // the next command reports a missing image
    engineCurrentLayerNumber = layer;
}

// Frees an engine layer and its image.
void closeEngineLayer(int32_t layer)
{
    if (layer < 0)
        return;
    makeCurrent(layer);
    (void)RasterEdit(REDIT_CLOSE, nullptr); // always succeeds
}

void installNoDisplay()
{
    reditFunction h{};
    h.address = drawNothing;
    (void)RasterEdit(REDIT_FUNCTION, &h); // always succeeds
}

} // namespace

std::filesystem::path CutWorkFilePath()
{
    return workFolder() / "_C_U_T.$$$";
}
std::filesystem::path SecondWorkFilePath()
{
    return workFolder() / "_M_B_K.$$$";
}
std::filesystem::path EraserWorkFilePath()
{
    return workFolder() / "_E_R_S.tif";
}

bool ImgLayerFileName(const std::u16string& path, char (&field)[REDIT_NAME_SIZE])
{
    const std::string bytes = toUtf8(path);
    std::memset(field, 0, sizeof field);
    if (bytes.size() >= sizeof field)
        return false;
    std::memcpy(field, bytes.data(), bytes.size());
    return true;
}

// ---------------------------------------------------------------------------
// Module functions

int ResetLayerZoom()
{
    const reditLayerStatus s = CurrentLayerStatus();
    reditLayerZoom z{};
    z.viewport = {0, 0, s.imageWidth, s.imageHeight};
    z.canvasNrows = static_cast<int32_t>(s.imageHeight);
    z.canvasNcols = static_cast<int32_t>(s.imageWidth);
    z.layernum = currentRasterLayerNumber;
    return RasterEdit(REDIT_LAYER_ZOOM, &z);
}

int SaveRasterToFile(const std::u16string& path, int, int mode)
{
    if (mode == 1) {
        reditStatus st{};
        (void)RasterEdit(REDIT_STATUS, &st); // zeros without an image; the cut then fails
        reditBounds b{};
        (void)RasterEdit(REDIT_BOUNDS, &b); // not used: the whole window is written
        reditCut cut{};
        if (!ImgLayerFileName(path, cut.fn))
            return 0;
        cut.window = {0, 0, st.width, st.height};
        cut.fmt = 10;
        // A failed cut leaves the selection open for another try; a new
        // pick would forget it, and the next layer switch would drop it.
        if (RasterEdit(REDIT_CUT, &cut) != REDIT_OK)
            return 0;
        (void)RasterEdit(REDIT_PICK_SELECT, nullptr); // ends the cut's pick
        (void)RasterEdit(REDIT_ADD, nullptr);
        (void)RasterEdit(REDIT_PREVIOUS, nullptr);
        return 1;
    }
    reditSave save{};
    if (!ImgLayerFileName(path, save.fn))
        return 0;
    save.fmt = 10;
    return RasterEdit(REDIT_SAVE, &save) == REDIT_OK ? 1 : 0;
}

int GetCurrentLayerImageSize(double* width, double* height)
{
    reditLayerStatus s{};
    s.layernum = currentRasterLayerNumber;
    const int result = RasterEdit(REDIT_LAYER_STATUS, &s);
    *width = s.imageWidth;
    *height = s.imageHeight;
    return result;
}

int GetLayerImageSizeMm(int, int32_t size[2])
{
    const reditLayerStatus s = CurrentLayerStatus();
    const auto mm = [](double pixels, double dpi) {
        return dpi > 0 ? static_cast<int32_t>(pixels / (dpi / 25.4) + 0.5) : 0;
    };
    size[0] = mm(s.imageWidth, s.imageColumnDpi);
    size[1] = mm(s.imageHeight, s.imageRowDpi);
    const int width = size[0];
    for (int i = 0; i < 2; ++i)
        if (size[i] == 0)
            size[i] = 1;
    return width;
}

// ---------------------------------------------------------------------------
// Record

CKImgLayer::~CKImgLayer()
{
    CloseImage();
    // The runs the display kept may name this layer's pixels.
    FreeRasterSegmentList();
}

void CKImgLayer::CloseImage()
{
    currentRasterLayerNumber = engineLayer;
    closeEngineLayer(engineLayer); // a record without an image closes nothing
    engineLayer = -1;
    blank = 1;
    hasSelection = 0;
}

void CKImgLayer::Preamble()
{
    currentRasterLayerNumber = engineLayer;
    makeCurrent(engineLayer);
    installNoDisplay();
    (void)ResetLayerZoom(); // fails only without an image, which the command reports
}

int CKImgLayer::CreateBlankImage(double width, double height, double rowDpi, double colDpi)
{
    const int32_t old = engineLayer;
    const int32_t n = nextRasterLayerNumber++;
    engineLayer = n;
    currentRasterLayerNumber = n;
    makeCurrent(n);
    installNoDisplay();
    (void)ResetLayerZoom(); // the new layer has no image yet
    // Most blank layers are never drawn on: the engine makes the picture
    // when a command first needs its pixels.
    reditCreate h{width, height, rowDpi, colDpi, 1};
    const int status = RasterEdit(REDIT_CREATE, &h);
    // The old image is replaced whatever the create did: the record now
    // names the new layer, so nothing else would ever free the old one.
    closeEngineLayer(old);
    makeCurrent(n);
    currentRasterLayerNumber = engineLayer;
    hasSelection = 0;
    blank = 1;
    guid = newGuid();
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::LoadImageFile(const std::u16string& path, int flag)
{
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr); // ends any pick of the present layer
    (void)RasterEdit(REDIT_ADD, nullptr);
    const int32_t old = engineLayer;
    const bool newLayer = flag < 0;
    if (newLayer) {
        engineLayer = nextRasterLayerNumber++;
        currentRasterLayerNumber = engineLayer;
    }
    const int32_t n = currentRasterLayerNumber;
    if (n != engineCurrentLayerNumber) {
        reditCurRastLayer h{n < 0 ? 0 : n};
        (void)RasterEdit(REDIT_SET_CUR_RAST_LAYER, &h); // the load reports a failure
        engineCurrentLayerNumber = h.layer;
    }
    (void)CurrentLayerStatus();
    installNoDisplay();
    reditColor color{0, 2, 4, nullptr};
    (void)RasterEdit(REDIT_COLOR, &color); // always succeeds
    reditDefaults defaults{200, 200};
    (void)RasterEdit(REDIT_SET_DEFAULTS, &defaults); // always succeeds

    // A failure after a new layer was taken closes that layer and gives
    // the record its old one back, so the old image stays shown.
    const auto fail = [&] {
        if (newLayer) {
            closeEngineLayer(engineLayer);
            engineLayer = old;
            currentRasterLayerNumber = old;
            makeCurrent(old);
        }
        return 0;
    };
    reditLoad load{};
    if (!ImgLayerFileName(path, load.fn))
        return fail();
    if (RasterEdit(REDIT_LOAD, &load) != REDIT_OK)
        return fail();
    const reditLayerStatus s = CurrentLayerStatus();
    reditLayerVisible visibleHandle{1, n};
    if (RasterEdit(REDIT_SET_LAYER_VISIBLE, &visibleHandle) != REDIT_OK)
        return fail();
    reditLayerInsert insert{n, 0.0, {0, 0}};
    if (RasterEdit(REDIT_SET_INSERT_BY_LAYER, &insert) != REDIT_OK)
        return fail();
    if (newLayer && old >= 0 && old != engineLayer) {
        closeEngineLayer(old);
        makeCurrent(engineLayer);
    }
    (void)RasterEdit(REDIT_CANCEL, nullptr); // nothing is picked after a load
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
    const int added = RasterEdit(REDIT_ADD, nullptr);
    reditLayerZoom z{};
    z.viewport = {0, 0, s.imageWidth, s.imageHeight};
    if (s.imageColumnDpi > 0 && s.imageRowDpi > 0) {
        z.canvasNrows = static_cast<int32_t>(s.imageHeight / s.imageColumnDpi * 25.4);
        z.canvasNcols = static_cast<int32_t>(s.imageWidth / s.imageRowDpi * 25.4);
    }
    z.layernum = n;
    (void)RasterEdit(REDIT_LAYER_ZOOM, &z); // the next preamble sets the canvas again
    hasSelection = 0;
    bool imageHolds = false, selectionHolds = false;
    reditBoundsContent(&imageHolds, &selectionHolds);
    blank = imageHolds ? 0 : 1;
    (void)CurrentLayerStatus();
    guid = newGuid();
    return added == REDIT_OK ? 1 : 0;
}

int CKImgLayer::TurnImage(double angle)
{
    Preamble();
    reditTurn h{angle};
    const int status = RasterEdit(REDIT_TURN, &h);
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::InvertImage()
{
    Preamble();
    (void)RasterEdit(REDIT_ADD, nullptr); // only sets the selection mode
    const int status = RasterEdit(REDIT_INVERT, nullptr);
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::ResizeCanvas(double width, double height, gPoint* origin)
{
    Preamble();
    (void)RasterEdit(REDIT_ADD, nullptr); // only sets the selection mode
    reditResize h{width, height, *origin};
    const int status = RasterEdit(REDIT_RESIZE, &h);
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

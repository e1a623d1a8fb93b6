// The raster command interpreter's module state and the helpers every
// command family shares.
//
//   RasterEditState, RasterLayerRecord, reditState, reditResetState
//   Layer table    reditFindLayer, reditFindOrCreateLayer, reditFirstLayerEntryFrom,
//                  reditFreeLayerRecord, reditRestoreLayerZoom, reditStoreCurrentImage
//   Work images    reditFreeWorkImages, reditMakeWorkImages, reditFreeImage,
//                  reditRemakePickImage
//   Display        reditAnnounceColor, reditDisplay, reditDisplayInColor,
//                  reditColorReset, reditRedrawState
//   Kept runs      reditNotePicturesChanged, reditCommandChanges,
//                  ReditChangingCommand, reditForgetDisplayRuns, reditDisplayRowsMade
//   Names          reditNameFits
//
// Ownership: the state owns the current image and the three work images
// (selImage, pickImage, addedImage) of the current layer, the paste buffer
// and the layer table; each record owns its image and its format-extension
// block while its layer is not current. While a layer is current its image
// and extension are held by the state and the record points at the same
// objects; they are never copied between layers.
//
// Invariant outside a command: when curImage exists, so do the three work
// images, of its size. A record with a deferred blank picture holds no
// image; RasterEdit makes the picture before any command that may read or
// change pixels (reditMakeDeferredImage), so only the commands that report
// sizes or change settings ever see a deferred layer.
#pragma once

#include "raster/edit/redit.h"
#include "raster/picture/rast_image.h"

#include <cstdint>

// A blank picture asked for but not made yet (REDIT_CREATE, deferred): the
// request and the size and resolutions the picture will report.
struct ReditDeferredBlank {
    int32_t pending;
    reditCreate request;
    uint32_t rows, columns;
    float rowDpi, columnDpi; // as the picture stores them
};

struct RasterLayerRecord {
    TPicture* image; // null while a blank picture is deferred
    ReditDeferredBlank deferred;
    rastGC gc;
    int32_t gcSpare; // carried with the context, not read here
    double rowDpi;
    double columnDpi;
    int32_t color;
    int32_t hiliteColor;
    int32_t visible;
    gPoint insertOrigin;
    double inchesPerUserUnit;
    int32_t offsx, offsy, nrows, ncols;
    gExtents viewport;
    uint8_t* formatExtension;
};

// One layer of the table: its number and its record.
struct RasterLayerEntry {
    int32_t number;
    RasterLayerRecord* record;
};

// Selection modes.
constexpr int32_t REDIT_SELMODE_NONE = 1;
constexpr int32_t REDIT_SELMODE_ADD = REDIT_ADD;
constexpr int32_t REDIT_SELMODE_REMOVE = REDIT_REMOVE;

struct RasterEditState {
    TPicture* curImage = nullptr;
    TPicture* selImage = nullptr;
    TPicture* pickImage = nullptr;
    TPicture* addedImage = nullptr;

    int32_t callDepth = 0;
    bool released = false;

    // Selection state.
    int32_t picking = 0;
    int32_t pickCount = 0;
    int32_t selMode = REDIT_SELMODE_NONE;
    int32_t selModeAtPick = REDIT_SELMODE_NONE;
    // The order the image and selection slots are in (ADD or REMOVE). It
    // follows selMode while picking; a finishing command puts the slots back
    // in ADD order but leaves selMode as it was, so only this field tells a
    // later command whether they still need putting back.
    int32_t slotOrder = REDIT_SELMODE_ADD;
    int32_t lastPick = 1;
    int32_t unpicked = 0;
    int32_t pickKind = 0; // 0 select, 1 cut
    int32_t entityPick = 0;
    int32_t showEntity = 0;
    int32_t speckle = 0;
    double speckleHeight = 0;
    double speckleWidth = 0;
    int32_t speckleMode = 0;
    bool wholeImage = false;

    // Scaled selection.
    bool scaled = false;
    double scaleFactor = 0;
    gPoint scaleOrigin{};
    gPoint scaleFarCorner{};
    double scaleAngle = 0;
    bool scaleAxisSwap = false;
    int32_t scaleRows = 0;
    int32_t scaleColumns = 0;

    TPicture* drawTarget = nullptr;

    reditFunction display{};
    ReditColorCallback colorCallback = nullptr;
    int32_t fgColor = 0, bgColor = 0, hlColor = 0;
    int32_t lastDrawColor = 0, lastForeground = 0;

    // The records by layer number, in increasing order: only the layers
    // that have one, so the table holds what the open documents use, not
    // every number handed out since the start.
    RasterLayerEntry* layers = nullptr;
    int32_t layerEntries = 0;
    int32_t layerCapacity = 0;
    int32_t layerCount = 0; // one past the highest number with a record
    int32_t curLayer = 0;
    RasterLayerRecord* curLayerRec = nullptr;

    double defaultRowDpi = 200.0;
    double defaultColumnDpi = 200.0;
    rastGC gc{};
    int32_t gcSpare = 0;

    TPicture* pasteBuffer = nullptr;
    double pasteUnits = 1.0;

    bool displayOn = true;
    bool displayOutOfMemory = false; // a display since REDIT_REDRAW began ran out of memory
    uint8_t* formatExtension = nullptr;
    int32_t loadedFormat = 0;
    int32_t ncols = 0, nrows = 0, offsx = 0, offsy = 0;
    gExtents viewport{};
};

RasterEditState& reditState();
// Frees everything the state owns and puts it back to its initial values
// (tests start from here; the application never needs it).
void reditResetState();

// Layer table. Layer numbers are never reused, but a closed layer leaves
// no entry: the table holds the layers that have records, by number.
RasterLayerRecord* reditFindLayer(int32_t n);
RasterLayerRecord* reditFindOrCreateLayer(int32_t n);
// The index in st.layers of the first entry numbered n or more
// (st.layerEntries when there is none).
int32_t reditFirstLayerEntryFrom(int32_t n);
// Frees the record of layer n (not its image) and takes its entry out of
// the table; the table's storage goes with its last entry.
void reditFreeLayerRecord(int32_t n);
bool reditRestoreLayerZoom(int32_t n);
// Hands the current image and extension to the current record.
void reditStoreCurrentImage();
// Makes the current layer's deferred blank picture, as REDIT_CREATE would
// have made it; REDIT_OK when there is none to make.
int32_t reditMakeDeferredImage();
// Whether the command may run on a layer whose blank picture is deferred.
bool reditRunsOnDeferredImage(int command);

// Work images.
void reditFreeWorkImages();
[[nodiscard]] bool reditMakeWorkImages();
void reditFreeImage();
// Frees pickImage and makes it again as an empty image of the current size;
// releases the interpreter when that fails. REDIT_OK or REDIT_RELEASED.
int32_t reditRemakePickImage();

// Display.
void reditAnnounceColor(int32_t color);
void reditDisplay(TPicture* image);
void reditDisplayInColor(TPicture* image, int32_t color);
void reditColorReset();
// Shows the present state of image and selection (REDIT_REDRAW).
void reditRedrawState();

// The display's runs kept between redraws. A picture shown through the
// line-draw function leaves the runs it drew, row by row with the source
// rows each was made from, and watches the picture's change marks (every
// writer of pixels marks the tile rows it changes, tpicture.h). Showing the
// picture again with the same columns (canvas offset and width, window
// across) reads only the rows whose source rows are not among the kept
// ones (a scroll up or down) or lie on tile rows marked since; the rest
// are drawn from the kept runs (a reduced display reads every tile of its
// window). Runs are neither kept nor reused while a command that may
// change pictures runs (ReditChangingCommand). reditNotePicturesChanged
// drops them all, for a writer that does not mark.
void reditNotePicturesChanged();
// Whether a command may change a picture: all but the display's and the
// settings a frame makes (display function, colours, canvas, visibility,
// layer status).
bool reditCommandChanges(int command);
// Brackets a command that may change a picture (RasterEdit): its own
// displays draw from the pictures.
class ReditChangingCommand {
public:
    ReditChangingCommand();
    ~ReditChangingCommand();
    ReditChangingCommand(const ReditChangingCommand&) = delete;
    ReditChangingCommand& operator=(const ReditChangingCommand&) = delete;
};
// Drops every kept run (also done by reditResetState).
void reditForgetDisplayRuns();
// Rows the displays that keep their runs have made from the pictures so far
// (the others came from kept runs).
uint64_t reditDisplayRowsMade();

// Whether the pictures REDIT_BOUNDS measures hold black pixels: their
// bounds alone cannot tell one pixel at (0, 0) from none.
void reditBoundsContent(bool* image, bool* selection);

// True when the name ends within its field.
bool reditNameFits(const char* name);
// True when the name fits and is not empty.
bool reditNameUsable(const char* name);

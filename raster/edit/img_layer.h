// Image layer: the document's record of one raster layer and the operations
// through which the application changes that layer's image. Each record
// names the engine raster layer that holds its 1-bit image inside the
// raster command interpreter (redit.h); every operation makes that layer
// current, switches the interpreter's own display off and issues a fixed
// sequence of RasterEdit commands.
//
//   CKImgLayer                       the record (255 per document)
//   Layer       CreateBlankImage, LoadImageFile, TurnImage, InvertImage,
//               ResizeCanvas, CloseImage             (img_layer.cpp)
//   Selection   SelectObjectAt, SelectWindow, SelectTextInWindow,
//               SelectTextAlongLine, SelectPolygon, SelectCrossingWindow,
//               SelectAlongLine, SelectAlongArc, SelectAlongCircle,
//               SelectWholeImage, ClearSelection, CancelSelection,
//               EraseSelection, ReselectPrevious, SelectSpeckles,
//               UpdateSelectionFlag
//                                                    (img_layer_select.cpp)
//   Edits       CutSelectionToCutFile, PasteFileFloating, PasteFileAt,
//               MoveOrCopySelection, RotateSelection, ScaleSelection,
//               MirrorSelection, CopySelectionArray, CutSelection
//                                                    (img_layer_edit.cpp)
//   Warp        WarpImage                            (img_warp.cpp)
//   Vectorize   VectorizeSelection, VectorizeEdges, VectorizeLayer
//                                                    (img_vectorize.cpp)
//   Module      SaveRasterToFile, GetCurrentLayerImageSize,
//               GetLayerImageSizeMm, ResetLayerZoom, the layer numbers
//               and the work file paths
//   Engine      MakeLayerCurrent, SetCurrentLayer, GetLayerStatus,
//               CurrentLayerStatus, ResetLayerDpi, SetLayerVisible,
//               HideOtherEngineLayers, InterpreterCurrentLayer,
//               GetLayerBounds, GetLayerContent   (img_layer_engine.cpp)
//
// The document reaches the interpreter's layer state only through these;
// the interpreter's own module state (redit_state.h) stays inside raster/.
//
// Results are 1 for success and 0 for failure; nothing shows a message.
// Points are image pixels (x column, y row, y downwards), angles radians.
//
// Engine layer numbers are handed out once per process in increasing order
// (nextRasterLayerNumber). A record owns its engine layer: giving it a new
// image closes the old one, and destroying the record closes it.
//
// One thread only; a display callback must not start a layer operation.
#pragma once

#include "platform/uuid.h"
#include "raster/edit/redit.h"

#include <cstdint>
#include <filesystem>
#include <string>

class CKRsVtGrp;
struct VectorizeFileSettings;

constexpr int32_t IMG_LAYER_COUNT = 255;
constexpr int32_t IMG_LAYER_NAME_SIZE = 42; // 41 characters and the terminator

struct CKImgLayer {
    int32_t rasterScaleFlag = 0;
    int32_t rasterScaleFlagAlt = 0;
    int32_t recognizing = 0; // while set, drawing shows a captured picture
    int32_t colorIndex = 0;
    int32_t visible = 1; // bit 0 only
    char16_t name[IMG_LAYER_NAME_SIZE] = {};
    int32_t hasSelection = 0;
    int32_t blank = 1;
    int32_t engineLayer = -1; // -1: no image
    Guid guid{};              // renewed with every new image

    CKImgLayer() = default;
    CKImgLayer(const CKImgLayer&) = delete;
    CKImgLayer& operator=(const CKImgLayer&) = delete;
    // Closes the record's engine layer.
    ~CKImgLayer();

    // Layer operations.
    [[nodiscard]] int CreateBlankImage(double width, double height, double rowDpi, double colDpi);
    // flag < 0: the image goes to a new engine layer; otherwise into
    // currentRasterLayerNumber, which the caller has set to this record's.
    [[nodiscard]] int LoadImageFile(const std::u16string& path, int flag);
    [[nodiscard]] int TurnImage(double angle);
    [[nodiscard]] int InvertImage();
    [[nodiscard]] int ResizeCanvas(double width, double height, gPoint* origin);
    // Closes the record's engine layer and leaves the record without an
    // image.
    void CloseImage();

    // Selection operations; remove != 0 removes from the selection.
    [[nodiscard]] int SelectObjectAt(const gPoint* point, int remove);
    [[nodiscard]] int SelectWindow(const gPoint* corner1, const gPoint* corner2, int remove);
    [[nodiscard]] int SelectTextInWindow(const gPoint* corner1, const gPoint* corner2, int remove);
    [[nodiscard]] int SelectTextAlongLine(const gPoint* end1, const gPoint* end2, int remove);
    [[nodiscard]] int SelectPolygon(int count, const gPoint* points, int inside, int remove);
    [[nodiscard]] int SelectCrossingWindow(const gPoint* corner1, const gPoint* corner2,
                                           int remove);
    [[nodiscard]] int SelectAlongLine(reditLine* line, int remove);
    [[nodiscard]] int SelectAlongArc(reditArc* arc, int remove);
    [[nodiscard]] int SelectAlongCircle(reditCircle* circle, int remove);
    [[nodiscard]] int SelectWholeImage(int remove, int refresh);
    [[nodiscard]] int ClearSelection();
    [[nodiscard]] int CancelSelection();
    [[nodiscard]] int EraseSelection();
    // Picks the selection the engine had before the last one, without
    // asking whether it did.
    void ReselectPrevious();
    [[nodiscard]] int SelectSpeckles(int on, double width, double height);
    // Refreshes hasSelection from the engine's current layer.
    void UpdateSelectionFlag();

    // Edits through the work files.
    [[nodiscard]] int CutSelectionToCutFile();
    // CutSelectionToCutFile, then the selection is erased; nothing is
    // erased when the copy failed.
    [[nodiscard]] int CutSelection();
    [[nodiscard]] int PasteFileFloating(const std::u16string& path);
    [[nodiscard]] int PasteFileAt(gPoint* point, const std::u16string& path);
    // mode 0 moves, 1 copies, other modes move a floating copy.
    [[nodiscard]] int MoveOrCopySelection(const gPoint* from, const gPoint* to, int unused,
                                          int mode);
    [[nodiscard]] int RotateSelection(const gPoint* centre, double angle);
    [[nodiscard]] int ScaleSelection(double fx, double fy, const gPoint* fixed, int keep);
    // kind 0/1: vertical/horizontal centre line; 2/3: through the point.
    [[nodiscard]] int MirrorSelection(int kind, const gPoint* point);
    [[nodiscard]] int CopySelectionArray(const gPoint* base, int columns, int rows, double dx,
                                         double dy, double fx, double fy);

    // Warp of the selected raster: control points source[i] go to dest[i].
    [[nodiscard]] int WarpImage(const gPoint* source, const gPoint* dest, int count);

    // Raster to vector (img_vectorize.h): the results become entities in
    // millimetres appended to the group. VectorizeSelection answers 1 only
    // when the conversion succeeded and delivered at least one result;
    // composedSegments 0 leaves the segments of a composed stroke apart.
    [[nodiscard]] int VectorizeSelection(CKRsVtGrp* group, int composedSegments);
    // The outline of the selection, converted as the "Edge" option says.
    [[nodiscard]] int VectorizeEdges(CKRsVtGrp* group);
    // The whole image; `remove` as SelectWholeImage takes it. With
    // settings, the mode, smoothing and widths come from the conversion
    // settings rather than the options.
    [[nodiscard]] int VectorizeLayer(CKRsVtGrp* group, int remove,
                                     const VectorizeFileSettings* settings);

    // Text recognition of the selection (img_recognize.h): confirmed
    // strings become text entities appended to the group. 1 when at least
    // one string was delivered; RecognizeTextForOp also 0 when the raster
    // command failed. The caller reads recognitionGlue().cancel after.
    [[nodiscard]] int RecognizeText(CKRsVtGrp* group);
    [[nodiscard]] int RecognizeTextForOp(CKRsVtGrp* group);

    // The layer preamble: makes the engine layer current, installs a zoom
    // function that draws nothing and resets the canvas to the image.
    void Preamble();
};

// Module state shared by all records.
extern int32_t currentRasterLayerNumber; // the layer REDIT_LAYER_STATUS asks about
extern int32_t engineCurrentLayerNumber; // last made current (REDIT_SET_CUR_RAST_LAYER), -1 before
extern int32_t nextRasterLayerNumber;    // only grows

// The three work files. Each lies in the program's work folder
// (Options().WorkFolder); when none is set, a private folder of its own
// is made under the system temporary folder on first use.
std::filesystem::path CutWorkFilePath();
std::filesystem::path SecondWorkFilePath();
std::filesystem::path EraserWorkFilePath();

// Module functions: they act on the engine's current layer, no preamble.
// mode 1 writes the selected pixels at the full image size and keeps the
// selection; other modes write the whole image.
[[nodiscard]] int SaveRasterToFile(const std::u16string& path, int unused, int mode);
// REDIT_LAYER_STATUS's result (0 none, 1 another layer, 2 the current one).
int GetCurrentLayerImageSize(double* width, double* height);
// Sizes in mm rounded half up, never 0; returns the width before that.
int GetLayerImageSizeMm(int unused, int32_t size[2]);
int ResetLayerZoom();

// Copies the path (as UTF-8, the engine's file names) into a name field;
// false when it does not fit.
[[nodiscard]] bool ImgLayerFileName(const std::u16string& path, char (&field)[REDIT_NAME_SIZE]);

// The interpreter's layer state (img_layer_engine.cpp). Layer numbers are
// engine layer numbers; results are the commands' own status codes.
//
// Makes the layer current unless it is the one last made current; a
// negative number (no image) asks for layer 0 and is remembered as given.
// Sets currentRasterLayerNumber either way.
void MakeLayerCurrent(int32_t engineLayer);
// The same without the skip; the switch's status (REDIT_RELEASED when the
// interpreter had to let its work images go).
int SetCurrentLayer(int32_t engineLayer);
// REDIT_LAYER_STATUS from `engineLayer` on: the first layer from there
// that holds an image, else the current one (status->layernum says which);
// 0 none, 1 another layer, 2 the current one. Zeros without an image.
int GetLayerStatus(int32_t engineLayer, reditLayerStatus* status);
// The status for currentRasterLayerNumber; zeros without an image.
reditLayerStatus CurrentLayerStatus();
// Gives the current layer's image a new resolution; fails without one.
int ResetLayerDpi(double rowDpi, double columnDpi);
// A layer without a record in the interpreter is no error.
int SetLayerVisible(int32_t engineLayer, int visible);
// Hides every layer the interpreter holds but this one, those of other
// documents too: its display draws every visible layer.
void HideOtherEngineLayers(int32_t engineLayer);
// The interpreter's own current layer, which a display may have switched.
int32_t InterpreterCurrentLayer();
// The current layer's image and selection extents; zeros without an image.
int GetLayerBounds(reditBounds* bounds);
// Whether the current image and its selection hold any black pixel.
void GetLayerContent(bool* image, bool* selection);

// Raster command interface: the one door from the application into the
// raster side (tiled pictures, raster drawing and picking, raster files,
// raster-to-vector conversion, page cleaning and recognition).
//
//   RasterEdit(command, handle) -> status
//
// A caller names a numbered command (ReditCommand) and passes a pointer to
// the handle record of that command, or null where a command takes none.
// Handle records belong to the caller: the interpreter copies what it keeps
// (display functions, colour callback, canvas and viewport values) and
// never holds on to a handle after the call. A few commands write back into
// their handle (the "out" fields below, the window of REDIT_CUT, the name
// of REDIT_SAVE when it saves over the open file).
//
// Coordinates are image pixels as doubles: x the column, y the row, origin
// at the top-left pixel, y downwards; angles are radians. File names are
// 8-bit strings that must end within their 256-byte field: a name that does
// not is refused (REDIT_E_FILE), never cut.
//
// Statuses: REDIT_OK (0) for success, ReditStatus otherwise. The
// interpreter shows no messages; the application turns statuses into them.
// After the interpreter has released itself (REDIT_RELEASE, its state after
// running out of memory), only the immediate commands and REDIT_SAVE,
// REDIT_REDRAW, REDIT_ZOOM, REDIT_CLOSE, REDIT_BOUNDS and REDIT_LAYER_ZOOM
// still act; every other command answers REDIT_RELEASED.
//
// One thread only; nested calls from the interpreter itself and from the
// caller's callbacks are allowed.
#pragma once

#include "raster/io/rio.h"
#include "raster/io/tileio.h"
#include "raster/picture/rast_geometry.h"
#include "raster/picture/rast_transform.h"

#include <cstdint>

enum ReditCommand : int32_t {
    REDIT_LOAD = 2,
    REDIT_WINDOW = 3,
    REDIT_ERASE = 4,
    REDIT_SAVE = 5,
    REDIT_POLYGON = 6,
    REDIT_MOVE = 7,
    REDIT_PASTE = 8,
    REDIT_LINE = 9,
    REDIT_COPY = 10,
    REDIT_CUT = 11,
    REDIT_ARC = 12,
    REDIT_ROTATE = 13,
    REDIT_CIRCLE = 14,
    REDIT_SPECKLE = 15,
    REDIT_PREVIOUS = 16,
    REDIT_ALL = 17,
    REDIT_OBJECT = 19,
    REDIT_SCALE = 21,
    REDIT_CROP = 22,
    REDIT_FLIP = 23,
    REDIT_CANVAS = 24,
    REDIT_ADD = 25,
    REDIT_UNDO = 26,
    REDIT_REDRAW = 27,
    REDIT_UNPICK = 28,
    REDIT_STATUS = 29,
    REDIT_FUNCTION = 30,
    REDIT_REMOVE = 31,
    REDIT_CLEAR = 32,
    REDIT_COLOR = 33,
    REDIT_CANCEL = 34,
    REDIT_ZOOM = 35,
    REDIT_PICK_SELECT = 36,
    REDIT_PICK_CUT = 37,
    REDIT_PLINE = 38,
    REDIT_APPLY = 39,
    REDIT_CREATE = 41,
    REDIT_MERGE = 42,
    REDIT_REPLACE = 44,
    REDIT_SPECK_END = 45,
    REDIT_DESKEW = 46,
    REDIT_CLOSE = 47,
    REDIT_SAVE_SELECTION = 48,
    REDIT_SCALE_SELECTION = 49,
    REDIT_ZOOM_SELECTION = 50,
    REDIT_BEGIN_RASTERIZE = 51,
    REDIT_END_RASTERIZE = 52,
    REDIT_RELEASE = 53,
    REDIT_GET_DEFAULTS = 54,
    REDIT_SET_DEFAULTS = 55,
    REDIT_SET_CUR_RAST_LAYER = 56,
    REDIT_SET_LAYER_VISIBLE = 57,
    REDIT_SET_COLOR_BY_LAYER = 58,
    REDIT_SET_INSERT_BY_LAYER = 59,
    REDIT_ROTATE_ALL = 60,
    REDIT_CONVERT = 61,
    REDIT_INVERT = 62,
    REDIT_RESIZE = 63,
    REDIT_TURN = 64,
    REDIT_MIRROR = 66,
    REDIT_PICK_ENT = 67,
    REDIT_PICK_SHOW_ENT = 68,
    REDIT_VIEW = 69,
    REDIT_POINT = 70,
    REDIT_SNAP = 71,
    REDIT_BOUNDS = 72,
    REDIT_RECT_ARRAY = 73,
    REDIT_POLAR_ARRAY = 74,
    REDIT_CROSSING = 75,
    REDIT_PCROSSING = 76,
    REDIT_INSIDE = 77,
    REDIT_PINSIDE = 78,
    REDIT_LAYER = 79,
    REDIT_TEXTLINE = 80,
    REDIT_TEXTWINDOW = 81,
    REDIT_CONVERT_TEXT = 82,
    REDIT_CONTOUR = 84,
    REDIT_CONTOURIOP = 85,
    REDIT_EDGE = 86,
    REDIT_LAYER_STATUS = 87,
    REDIT_LAYER_ZOOM = 88,
    REDIT_TRAIN_TEXT = 89,
    REDIT_TEXT_ICR_INIT = 90,
    REDIT_TEXT_ICR_OPEN = 91,
    REDIT_TEXT_ICR_TRAIN = 92,
    REDIT_TEXT_ICR_SAVE = 93,
    REDIT_TEXT_ICR_CLOSE = 94,
    REDIT_WIDTH = 95,
    REDIT_SPECKLE_SIZE = 96,
    REDIT_FONT = 97,
    REDIT_TEXT_WORD_INIT = 98,
    REDIT_TEXT_WORD_SAVE = 99,
    REDIT_TEXT_TOUCH_INIT = 100,
    REDIT_GET_SLINE = 101,
    REDIT_PUT_SLINE = 102,
    REDIT_WARP = 103,
    REDIT_HIGHLIGHT_REDRAW = 104,
    REDIT_FOREGROUND_REDRAW = 105,
    REDIT_AUTODESKEW = 106,
    REDIT_AUTOCLEAN = 107,
    REDIT_AUTOCLEANIOP = 108,
    REDIT_CENTER = 109,
    REDIT_OUTSIDE_WINDOW = 110,
    REDIT_TEXTIOP = 111,
    REDIT_TEXT_EXTRACT = 112,
    REDIT_RESET_DPI = 113,
};

// The highest command code; codes without a name do nothing and answer 0.
constexpr int32_t REDIT_LAST_COMMAND = 113;

enum ReditStatus : int32_t {
    REDIT_OK = 0,
    // REDIT_RELEASE ran (also at the end of a command that could not
    // re-make its work images), or a command was refused because the
    // interpreter is released. REDIT_LAYER_STATUS: the layer reported is
    // not the current one.
    REDIT_RELEASED = 1,
    REDIT_LAYER_IS_CURRENT = 2, // REDIT_LAYER_STATUS only
    REDIT_E_WRITE = 6,          // a raster file could not be written (it is removed)
    REDIT_E_NOTHING = 7,        // no paste buffer, no selection, nothing found
    REDIT_E_TOO_LARGE = 9,      // size beyond the raster limit
    REDIT_E_PREVIOUS_EMPTY = 14,
    REDIT_E_SELECTION_OPEN = 15,
    REDIT_E_NOT_A_PICK = 17,
    REDIT_E_NOTHING_PICKED = 18,
    REDIT_E_FILE = 19,     // empty, overlong or unopenable file name
    REDIT_E_NO_IMAGE = 20, // no current image
    REDIT_E_SHIFT_MEMORY = 21,
    REDIT_E_DRAW_MEMORY = 22,
    REDIT_E_BAD_SIZE = 23,   // invalid size or resolution
    REDIT_E_WORKER = 24,     // a conversion, cleaning or recognition worker failed
    REDIT_E_NOT_RASTER = 25, // the file could not be read as a raster
    REDIT_E_READ_WARNING = 26,
    REDIT_E_MEMORY = 27, // memory exhausted or an image operation failed
    REDIT_E_SAVE_ROTATE = 28,
    REDIT_E_BAD_SCALE = 29,
    // The command's engine (raster-to-vector conversion, page cleaning,
    // deskew, recognition) or its body is not part of this build.
    REDIT_E_UNAVAILABLE = 30,
    REDIT_E_NO_LAYER_IMAGE = 31,
};

// Length of every file-name field, terminating zero included.
constexpr int32_t REDIT_NAME_SIZE = 256;
// The name that stands for the in-memory paste buffer in REDIT_CUT and
// REDIT_PASTE (compared exactly).
constexpr const char* REDIT_PASTE_BUFFER_NAME = "PasteBuffer";

// Callbacks.
// Colour callback: (drawing colour, foreground colour) before each display.
using ReditColorCallback = void (*)(uint32_t drawColor, uint32_t foreground);
// Result of a conversion: kind (1 line, 2 arc, 3 circle, ...) and its
// values in 1/1024 pixel.
using ReditConvertCallback = void (*)(int32_t kind, const int32_t* values);
// Callbacks of the recognition records, handed to the recognizer as they are.
using ReditTextCallback = int (*)(void* data);

// Polyline: the same record as a polygon.
using gPline = gPgon;

struct reditLoad {
    char fn[REDIT_NAME_SIZE];
    double angle;
    int32_t fmt; // raster format number, 0 = detect
    double rowDpi;
    double columnDpi;
    TileioProgress callback; // or null
};

struct reditSave {
    char fn[REDIT_NAME_SIZE]; // its last character may become '$'
    double angle;
    int32_t fmt;
    // Asked first with request 0 for the name of the file open in the
    // application; then handed to the writer.
    rioWriteCallback callback;
};

struct reditPaste {
    char fn[REDIT_NAME_SIZE]; // or REDIT_PASTE_BUFFER_NAME
    gPoint insert;
    int32_t fmt;
    double rowDpi;
    double columnDpi;
};

struct reditCut {
    char fn[REDIT_NAME_SIZE]; // or REDIT_PASTE_BUFFER_NAME
    gExtents window;          // rounded and clamped in place
    int32_t fmt;
};

struct reditSaveSelection {
    char fn[REDIT_NAME_SIZE];
    int32_t fmt;
};

struct reditCreate {
    double width;
    double height;
    double rowDpi;
    double colDpi;
    // Nonzero: a current layer's blank picture is made when a command first
    // needs its pixels; until then it costs nothing and the layer reports
    // the size and resolutions it will have.
    int32_t deferred = 0;
};

struct reditStatus { // out
    double width;
    double height;
    double rowDpi;
    double columnDpi;
    int32_t format; // the format the image was read in, 0 if created
};

struct reditDefaults {
    double rowDpi;
    double columnDpi;
};

struct reditResetDPI {
    double rowDpi;
    double columnDpi;
};

struct reditWindow {
    gExtents extents;
};
struct reditCrossing {
    gExtents extents;
};
struct reditInside {
    gExtents extents;
};
struct reditCrop {
    gExtents window;
};

struct reditPolygon {
    gPgon poly;
};
struct reditPCrossing {
    gPgon poly;
};
struct reditPInside {
    gPgon poly;
};

struct reditPoint {
    gPoint source; // the centre for REDIT_CENTER
    int32_t width;
};

struct reditLine {
    gLine source;
    gLine found; // out, picking only
    int32_t width;
};

struct reditCircle {
    gCirc source;
    gCirc found;
    int32_t width;
};

struct reditArc {
    gArc source;
    gArc found;
    int32_t width;
};

struct reditPLine {
    gPline source;
    int32_t width;
};

struct reditTextLine {
    gLine SourceLine;
    uint32_t CharSizeMin;
    uint32_t CharSizeMax;
};

struct reditTextWindow {
    gExtents Window;
    uint32_t CharSizeMin;
    uint32_t CharSizeMax;
};

struct reditMove {
    gPoint point1;
    gPoint point2;
    int32_t preserve;
};

struct reditCopy {
    gPoint point1;
    gPoint point2;
};

struct reditRotate {
    double angle;
    gPoint point;
    int32_t preserve;
};

struct reditMirror {
    double angle; // direction of the axis
    gPoint point;
    int32_t preserve;
};

struct reditScale {
    double scanline; // factor along y
    double pixel;    // factor along x
    gPoint point;
    int32_t preserve;
};

struct reditDeskew {
    double angle;
    gPoint point;
};

struct reditRotateAll {
    double angle;
    gPoint point;
};

struct reditTurn {
    double angle;
};

struct reditFlip {
    int32_t type; // 1 left-right, 2 top-bottom
};

struct reditResize {
    double width;
    double height;
    gPoint origin;
};

struct reditCanvas {
    double width;
    double height;
};

struct reditSpeckle {
    double height;
    double width;
    int32_t mode;
};

struct reditRectArray {
    int32_t ncols;
    int32_t nrows;
    double xtran;
    double ytran;
};

struct reditPolarArray {
    int32_t nitems;
    gPoint basePoint;
    gPoint dataPoint;
    double angle;
    int32_t rotate;
};

struct reditScaleSelection {
    gExtents window;
    double scanline;
    double pixel;
    double rowDpi;
    double colDpi;
    int32_t nrows;
    int32_t ncols;
    int32_t fit;
    double angle;
};

struct reditZoomSelection {
    double rowDpi;
    double columnDpi;
    LineSegmentCallback function;
};

struct reditFunction {
    LineSegmentCallback address; // zoom function; when set, displays draw through it
    RastDisplayBegin initAddress;
    RastDisplayEnd termAddress;
    ScaleSlineCallback slineAddress;
    ScaleWordCallback bitmapAddress;
    int32_t* slineBuffer;
    uint32_t* bitmapBuffer;
    void* context;
};

struct reditColor {
    int32_t fg; // -1 keeps the present value
    int32_t bg;
    int32_t hl;
    ReditColorCallback fn; // null keeps the present one
};

struct reditZoom {
    gExtents viewport;
    int32_t canvasNrows;
    int32_t canvasNcols;
    int32_t canvasOffsx;
    int32_t canvasOffsy;
};

struct reditLayerZoom {
    gExtents viewport;
    int32_t canvasNrows;
    int32_t canvasNcols;
    int32_t canvasOffsx;
    int32_t canvasOffsy;
    int32_t layernum;
};

struct reditCurRastLayer {
    int32_t layer;
};

struct reditLayerVisible {
    int32_t value;
    int32_t layer;
};

struct reditLayerColor {
    int32_t colorValue;
    int32_t hiliteValue;
    int32_t layer;
};

struct reditLayerInsert {
    int32_t layer;
    double units; // inches per user unit
    gPoint origin;
};

struct reditLayerStatus {
    double imageWidth; // out
    double imageHeight;
    double imageRowDpi;
    double imageColumnDpi;
    double worldInsertX;
    double worldInsertY;
    double inchesPerUserUnit;
    int32_t layernum; // in: first layer to look at; out: the layer reported
};

struct reditBounds { // out
    gExtents image;
    gExtents selection;
};

struct reditSnap {
    gPoint source;
    int32_t mode;
    double aperture;
    double tolerance;
    gPoint result; // out
    uint32_t type; // out
};

struct reditSline {
    int32_t row;
    uint32_t* buffer; // (image width + 31) / 32 words
};

struct reditWarp {
    int32_t mode; // 1 with hole filling, 2 without
    int32_t numberOfPoints;
    gPoint* sourcePoint;
    gPoint* destPoint;
};

struct reditClean {
    int32_t mode;
};

struct reditEdge {
    int32_t mode; // 1 outline, 2 outline then drawing-mode, 3 then contour conversion
    void* handle; // reditConvert (mode 2) or reditContour (mode 3)
};

struct reditConvert {
    double orthoTolerance;
    int32_t orthoUseWidth;
    double gridTolerance;
    int32_t gridUseWidth;
    int32_t composedSegments;
    ReditConvertCallback function;
    int32_t promoteAlignments;
    int32_t passThrough[3];
    int32_t erase;
    int32_t alignment;
    gPgon rectifyInfo;
};

struct reditContour {
    double lineWidthMax;
    double* lineWidths; // 8 widths
    double smoothing;
    double textOption;
    int32_t composeSegments;
    int32_t layerFill;
    int32_t textString;
    ReditConvertCallback function;
    int32_t erase;
    int32_t unused;
    char units; // 'I', 'M' or 'P'
};

struct reditTextConvert {
    double char_alignment;
    double spacesize;
    double recogthresh;
    char** ambiguous;
    int32_t numAmbiguous;
    ReditTextCallback callback;
    int32_t icrflag;
    int32_t delraster;
    int32_t maxSpaces;
    int32_t minCharSize;
    int32_t maxCharSize;
    ReditTextCallback ptrVerifyFunction;
    int32_t wordflag;
    int32_t wordlowsim;
    int32_t wordhighsim;
    ReditTextCallback ptrWordVerifyFunction;
    int32_t touchflag;
};

struct reditTextTrain {
    int32_t numOrients;
    void* SearchOrientations;
    int32_t numChars;
    void* SearchChars;
    ReditTextCallback ptrVerifyFunction;
};

struct reditICRInit {
    int16_t* orientations;
    int32_t numOfOrients;
};

struct reditICROpen {
    int32_t loadAnyFile;
    char* fileName;
    int32_t fileID;     // out
    int32_t numOfChars; // out
    int32_t reason;     // out: why the open failed, 16 for an empty name
};

struct reditICRTrain {
    int32_t fileID;
    int32_t trainOn;
};

struct reditICRSave {
    char* fileName;
    int32_t fileID;
    int32_t numOfChars; // out
};

struct reditICRClose {
    int32_t fileID; // -1 when the file was closed
};

struct reditTextWordInit {
    int32_t dictCount;
    char** dictNameList;
    int32_t* errorFlagList;
    int32_t trainIndex;
    char* simFileName; // or null
};

struct reditTextWordSave {
    int32_t numOfWords;
};

struct reditTextTouchInit {
    char* cfgFileName; // or null
    char* refFileName; // or null
};

// The entry point. `handle` points to the command's record, or is null.
int RasterEdit(int command, void* handle);

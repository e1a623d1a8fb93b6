// Call trace of the raster interpreter (see redit_trace.h).
//
// Each call becomes a block of C statements: one assignment per handle
// field the caller fills, in the interface's accessor macros applied to a
// handle variable named after the record, then the call itself, e.g.
//
//     REDIT_LOAD_FMT(&aHandleLoad) = 10;
//     RasterEdit(REDIT_LOAD, &aHandleLoad);
//
// Doubles are written with "%f", angles with "%3.22f" (so that a replay
// turns by exactly the same angle), integers with "%d". Every line is a
// complete statement: file names are escaped into a string of the size the
// text needs (backslashes and quotes escaped, other control characters as
// octal escapes), values that are not finite are written as NAN or
// INFINITY, and callbacks and pointers appear under fixed names or as
// NULL.
#include "raster/edit/redit_trace.h"

#include "platform/c_numbers.h"
#include "platform/environment.h"
#include "raster/edit/redit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Latched by reditTrace the first time the QOVTRACE variable is found missing; every later call
// then returns at once without reading the environment again. Setting the variable afterwards has
// no effect until reditTraceResetForTest clears the flag.
bool gTraceOff = false;
// True until the dated heading has been written. It is cleared after the trace file has been
// opened, so a failed open leaves the heading still due and the next successful call writes it.
bool gHeaderPending = true;

// Turns a command code into the spelling of its constant, so the trace shows REDIT_LOAD and not a
// number. The result points to a string literal and needs no freeing. A code without an entry
// gives nullptr, which reditTraceText reports as an unknown command, so a new command must be
// added here before its traceHandle case can be reached.
const char* commandName(int32_t command)
{
    // The # operator turns the macro argument into text without expanding it first, so the printed
    // name stays the constant's own spelling even if the constant is itself a macro. Two constants
    // with the same value would fail to compile here as duplicate case labels.
    switch (command) {
#define REDIT_NAME(c)                                                                              \
    case c: return #c;
        REDIT_NAME(REDIT_LOAD)
        REDIT_NAME(REDIT_WINDOW)
        REDIT_NAME(REDIT_ERASE)
        REDIT_NAME(REDIT_SAVE)
        REDIT_NAME(REDIT_POLYGON)
        REDIT_NAME(REDIT_MOVE)
        REDIT_NAME(REDIT_PASTE)
        REDIT_NAME(REDIT_LINE)
        REDIT_NAME(REDIT_COPY)
        REDIT_NAME(REDIT_CUT)
        REDIT_NAME(REDIT_ARC)
        REDIT_NAME(REDIT_ROTATE)
        REDIT_NAME(REDIT_CIRCLE)
        REDIT_NAME(REDIT_SPECKLE)
        REDIT_NAME(REDIT_PREVIOUS)
        REDIT_NAME(REDIT_ALL)
        REDIT_NAME(REDIT_OBJECT)
        REDIT_NAME(REDIT_SCALE)
        REDIT_NAME(REDIT_CROP)
        REDIT_NAME(REDIT_FLIP)
        REDIT_NAME(REDIT_CANVAS)
        REDIT_NAME(REDIT_ADD)
        REDIT_NAME(REDIT_UNDO)
        REDIT_NAME(REDIT_REDRAW)
        REDIT_NAME(REDIT_UNPICK)
        REDIT_NAME(REDIT_STATUS)
        REDIT_NAME(REDIT_FUNCTION)
        REDIT_NAME(REDIT_REMOVE)
        REDIT_NAME(REDIT_CLEAR)
        REDIT_NAME(REDIT_COLOR)
        REDIT_NAME(REDIT_CANCEL)
        REDIT_NAME(REDIT_ZOOM)
        REDIT_NAME(REDIT_PICK_SELECT)
        REDIT_NAME(REDIT_PICK_CUT)
        REDIT_NAME(REDIT_PLINE)
        REDIT_NAME(REDIT_APPLY)
        REDIT_NAME(REDIT_CREATE)
        REDIT_NAME(REDIT_MERGE)
        REDIT_NAME(REDIT_REPLACE)
        REDIT_NAME(REDIT_SPECK_END)
        REDIT_NAME(REDIT_DESKEW)
        REDIT_NAME(REDIT_CLOSE)
        REDIT_NAME(REDIT_SAVE_SELECTION)
        REDIT_NAME(REDIT_SCALE_SELECTION)
        REDIT_NAME(REDIT_ZOOM_SELECTION)
        REDIT_NAME(REDIT_BEGIN_RASTERIZE)
        REDIT_NAME(REDIT_END_RASTERIZE)
        REDIT_NAME(REDIT_RELEASE)
        REDIT_NAME(REDIT_GET_DEFAULTS)
        REDIT_NAME(REDIT_SET_DEFAULTS)
        REDIT_NAME(REDIT_SET_CUR_RAST_LAYER)
        REDIT_NAME(REDIT_SET_LAYER_VISIBLE)
        REDIT_NAME(REDIT_SET_COLOR_BY_LAYER)
        REDIT_NAME(REDIT_SET_INSERT_BY_LAYER)
        REDIT_NAME(REDIT_ROTATE_ALL)
        REDIT_NAME(REDIT_CONVERT)
        REDIT_NAME(REDIT_INVERT)
        REDIT_NAME(REDIT_RESIZE)
        REDIT_NAME(REDIT_TURN)
        REDIT_NAME(REDIT_MIRROR)
        REDIT_NAME(REDIT_PICK_ENT)
        REDIT_NAME(REDIT_PICK_SHOW_ENT)
        REDIT_NAME(REDIT_VIEW)
        REDIT_NAME(REDIT_POINT)
        REDIT_NAME(REDIT_SNAP)
        REDIT_NAME(REDIT_BOUNDS)
        REDIT_NAME(REDIT_RECT_ARRAY)
        REDIT_NAME(REDIT_POLAR_ARRAY)
        REDIT_NAME(REDIT_CROSSING)
        REDIT_NAME(REDIT_PCROSSING)
        REDIT_NAME(REDIT_INSIDE)
        REDIT_NAME(REDIT_PINSIDE)
        REDIT_NAME(REDIT_LAYER)
        REDIT_NAME(REDIT_TEXTLINE)
        REDIT_NAME(REDIT_TEXTWINDOW)
        REDIT_NAME(REDIT_CONVERT_TEXT)
        REDIT_NAME(REDIT_CONTOUR)
        REDIT_NAME(REDIT_CONTOURIOP)
        REDIT_NAME(REDIT_EDGE)
        REDIT_NAME(REDIT_LAYER_STATUS)
        REDIT_NAME(REDIT_LAYER_ZOOM)
        REDIT_NAME(REDIT_TRAIN_TEXT)
        REDIT_NAME(REDIT_TEXT_ICR_INIT)
        REDIT_NAME(REDIT_TEXT_ICR_OPEN)
        REDIT_NAME(REDIT_TEXT_ICR_TRAIN)
        REDIT_NAME(REDIT_TEXT_ICR_SAVE)
        REDIT_NAME(REDIT_TEXT_ICR_CLOSE)
        REDIT_NAME(REDIT_WIDTH)
        REDIT_NAME(REDIT_SPECKLE_SIZE)
        REDIT_NAME(REDIT_FONT)
        REDIT_NAME(REDIT_TEXT_WORD_INIT)
        REDIT_NAME(REDIT_TEXT_WORD_SAVE)
        REDIT_NAME(REDIT_TEXT_TOUCH_INIT)
        REDIT_NAME(REDIT_GET_SLINE)
        REDIT_NAME(REDIT_PUT_SLINE)
        REDIT_NAME(REDIT_WARP)
        REDIT_NAME(REDIT_HIGHLIGHT_REDRAW)
        REDIT_NAME(REDIT_FOREGROUND_REDRAW)
        REDIT_NAME(REDIT_AUTODESKEW)
        REDIT_NAME(REDIT_AUTOCLEAN)
        REDIT_NAME(REDIT_AUTOCLEANIOP)
        REDIT_NAME(REDIT_CENTER)
        REDIT_NAME(REDIT_OUTSIDE_WINDOW)
        REDIT_NAME(REDIT_TEXTIOP)
        REDIT_NAME(REDIT_TEXT_EXTRACT)
        REDIT_NAME(REDIT_RESET_DPI)
#undef REDIT_NAME
    default: return nullptr;
    }
}

// Formats one double as a C expression. The format must consume exactly one double, as the two
// used by Writer do. With "%f", 300 becomes 300.000000 and one third becomes 0.333333.
std::string format(const char* fmt, double v)
{
    // Tested before any formatting, because printf would write words such as nan or inf, which are
    // not C constants. The sign of a NaN is dropped.
    if (std::isnan(v))
        return "NAN";
    // An infinity keeps its sign, so negative infinity becomes -INFINITY, an expression that can
    // stand on the right of an assignment.
    if (std::isinf(v))
        return v > 0 ? "INFINITY" : "-INFINITY";
    // The largest finite double has 309 digits before the point. With a sign, the point and the 22
    // decimals used for angles that makes 333 characters, so 512 bytes hold any value either
    // format can produce. A format with far more decimals would need a larger buffer.
    char buf[512];
    snprintfC(buf, sizeof buf, fmt, v);
    return buf;
}

// A C string literal of the text.
std::string literal(const char* text)
{
    // The quotes are added here and not by reditEscapeName, so that function's result is the
    // inside of a literal and must not be placed in the trace bare.
    return "\"" + reditEscapeName(text) + "\"";
}

// The name in a fixed 256-byte field: up to its zero or the field's end.
std::string fieldName(const char* field)
{
    // The search is bounded by the field size because a name that fills the field completely has
    // no terminating zero; strlen would run on into the members behind it.
    const void* end = std::memchr(field, '\0', REDIT_NAME_SIZE);
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - field)
                         : static_cast<size_t>(REDIT_NAME_SIZE);
    // Copying into a std::string gives the text a terminator of its own, which literal and
    // reditEscapeName rely on to find the end. A field holding "a.tif" and then a zero gives n =
    // 5.
    return std::string(field, n);
}

// Collects the statements for one call. The assignments are appended to text in the order the
// helpers are called, and call() appends the RasterEdit line last. var has to be set before of()
// or call() is used, since both build their text from it.
struct Writer {
    std::string text;
    std::string var; // the handle variable, e.g. "aHandleLoad"

    // The accessor macro applied to the handle: NAME(&var).
    std::string of(const std::string& macro) const { return macro + "(&" + var + ")"; }

    // Everything that reaches text goes through here, which gives each statement its indent and
    // its own line. The caller supplies the semicolon; set() adds it for plain assignments.
    void line(const std::string& statement) { text += "    " + statement + "\n"; }
    // Neither side is checked or escaped: expr must be something C can assign to and value a
    // finished C expression. Text taken from a handle therefore has to pass through literal()
    // first.
    void set(const std::string& expr, const std::string& value)
    {
        line(expr + " = " + value + ";");
    }
    // Used for lengths, coordinates and resolutions. Six decimals are kept, so a difference
    // smaller than that does not show in the trace.
    void dbl(const std::string& expr, double v) { set(expr, format("%f", v)); }
    // For one third, "%f" would leave 0.333333, while this writes 22 decimals. A double needs 17
    // significant digits to be read back unchanged, so the extra places matter for angles that are
    // not round numbers.
    void angle(const std::string& expr, double v) { set(expr, format("%3.22f", v)); }
    // Takes 64 bits so that 32-bit fields of either sign are widened without loss. Fields written
    // as unsigned constants use set() with a "u" suffix instead.
    void integer(const std::string& expr, int64_t v) { set(expr, std::to_string(v)); }
    // For names stored inside the record itself. C cannot assign to an array, so the statement is
    // a strcpy into the field, unlike str(), which assigns a pointer. The temporary from fieldName
    // lives until the whole expression ends, so its c_str() stays valid while literal reads it.
    void name(const std::string& expr, const char* field)
    {
        line("strcpy(" + expr + ", " + literal(fieldName(field).c_str()) + ");");
    }
    // The expression is wrapped a second time: REDIT_PASTE_INSERT(&aHandlePaste) becomes
    // G_XPOINT(&REDIT_PASTE_INSERT(&aHandlePaste)). It must therefore name an object whose address
    // can be taken, which also holds for an indexed one.
    void point(const std::string& expr, const gPoint& p)
    {
        dbl("G_XPOINT(&" + expr + ")", p.x);
        dbl("G_YPOINT(&" + expr + ")", p.y);
    }
    // Writes the four limits one by one through the nested accessors, in the order xmin, ymin,
    // xmax, ymax. They are copied as they stand, with no check that the minimum lies below the
    // maximum.
    void extents(const std::string& expr, const gExtents& e)
    {
        dbl("G_EXTENTS_XMIN(&" + expr + ")", e.xmin);
        dbl("G_EXTENTS_YMIN(&" + expr + ")", e.ymin);
        dbl("G_EXTENTS_XMAX(&" + expr + ")", e.xmax);
        dbl("G_EXTENTS_YMAX(&" + expr + ")", e.ymax);
    }
    // Vertices first, then the count and the list.
    void polygon(const std::string& expr, const gPgon& p, const char* kind)
    {
        // A null vertex list is treated as having no vertices to print, so the loop never reads
        // through it.
        const int32_t n = p.vertices ? p.vertexCount : 0;
        // For three vertices this writes aPoints[0] to aPoints[2], an x and a y line for each, so
        // the array is filled before the list is pointed at its first element.
        for (int32_t i = 0; i < n; ++i) {
            const std::string v = "aPoints[" + std::to_string(i) + "]";
            dbl("G_XPOINT(&" + v + ")", p.vertices[i].x);
            dbl("G_YPOINT(&" + v + ")", p.vertices[i].y);
        }
        integer(std::string("G_") + kind + "_VERTCNT(&" + expr + ")", p.vertexCount);
        set(std::string("G_") + kind + "_VERTLST(&" + expr + ")", "&aPoints[0]");
    }
    // Writes the address itself, with a cast so that it can be assigned. The digits come from
    // "%p", whose form depends on the C library, and the address has a meaning only in the process
    // that was traced. Null is written as NULL because "%p" has no fixed text for it.
    void pointer(const std::string& expr, const void* p)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "(void *)%p", p);
        set(expr, p ? buf : "NULL");
    }
    // For members that are pointers to text: the statement assigns the literal's address and a
    // null pointer stays NULL, which keeps it distinct from an empty name. The text must be
    // zero-terminated.
    void str(const std::string& expr, const char* s) { set(expr, s ? literal(s) : "NULL"); }
    // Any value other than zero counts as true, so a flag of 2 is traced as TRUE and its exact
    // number is not kept.
    void boolean(const std::string& expr, int32_t v) { set(expr, v ? "TRUE" : "FALSE"); }
    // Closes the block by passing the address of the variable the assignments filled. Handles that
    // are pointers in the trace cannot use it, because they need the variable without the
    // ampersand.
    void call(const char* command)
    {
        line(std::string("RasterEdit(") + command + ", &" + var + ");");
    }
};

// Writes the assignments and the call for one command. The handle must be non-null and point to
// the record that belongs to the command: the casts below check nothing, so a wrong pairing reads
// foreign memory. A case that ends in break shares the call at the bottom; one that returns has
// already written its own.
void traceHandle(Writer& w, int32_t command, const void* handle, const char* name)
{
    // Captures the writer by reference, so it reads var at the moment it is used. That is why each
    // case can set var after this line, and why it must do so before its first use of m.
    auto m = [&w](const char* macro) { return w.of(macro); };
    switch (command) {
    case REDIT_LOAD: {
        const auto* h = static_cast<const reditLoad*>(handle);
        w.var = "aHandleLoad";
        w.name(m("REDIT_LOAD_FN"), h->fn);
        w.angle(m("REDIT_LOAD_ANGLE"), h->angle);
        w.integer(m("REDIT_LOAD_FMT"), h->fmt);
        w.dbl(m("REDIT_LOAD_COLUMN_DPI"), h->columnDpi);
        w.dbl(m("REDIT_LOAD_ROW_DPI"), h->rowDpi);
        // Records whether a callback was given, not which one: any non-null pointer appears as
        // setLoadFunc, a name the replaying program has to supply.
        w.set(m("REDIT_LOAD_CALLBACK"), h->callback ? "setLoadFunc" : "0");
        break;
    }
    case REDIT_SAVE: {
        const auto* h = static_cast<const reditSave*>(handle);
        w.var = "aHandleSave";
        w.name(m("REDIT_SAVE_FN"), h->fn);
        w.angle(m("REDIT_SAVE_ANGLE"), h->angle);
        w.integer(m("REDIT_SAVE_FMT"), h->fmt);
        w.set(m("REDIT_SAVE_CALLBACK"), h->callback ? "setSaveFunc" : "0");
        break;
    }
    case REDIT_PASTE: {
        const auto* h = static_cast<const reditPaste*>(handle);
        w.var = "aHandlePaste";
        w.name(m("REDIT_PASTE_FN"), h->fn);
        w.point(m("REDIT_PASTE_INSERT"), h->insert);
        w.integer(m("REDIT_PASTE_FMT"), h->fmt);
        w.dbl(m("REDIT_PASTE_COLUMN_DPI"), h->columnDpi);
        w.dbl(m("REDIT_PASTE_ROW_DPI"), h->rowDpi);
        break;
    }
    case REDIT_CUT: {
        const auto* h = static_cast<const reditCut*>(handle);
        w.var = "aHandleCut";
        w.name(m("REDIT_CUT_FN"), h->fn);
        w.extents(m("REDIT_CUT_WINDOW"), h->window);
        w.integer(m("REDIT_CUT_FMT"), h->fmt);
        break;
    }
    case REDIT_SAVE_SELECTION: {
        const auto* h = static_cast<const reditSaveSelection*>(handle);
        w.var = "aHandleSaveSelection";
        w.name(m("REDIT_SAVE_SELECTION_FN"), h->fn);
        w.integer(m("REDIT_SAVE_SELECTION_FMT"), h->fmt);
        break;
    }
    // Both commands take the same record and the same variable. They differ in the name passed to
    // call(), so the second ends in RasterEdit(REDIT_OUTSIDE_WINDOW, &aHandleWindow).
    case REDIT_WINDOW:
    case REDIT_OUTSIDE_WINDOW:
        w.var = "aHandleWindow";
        w.extents(m("REDIT_WINDOW_EXTENTS"), static_cast<const reditWindow*>(handle)->extents);
        break;
    case REDIT_CROSSING:
        w.var = "aHandleCrossing";
        w.extents(m("REDIT_CROSSING_EXTENTS"), static_cast<const reditCrossing*>(handle)->extents);
        break;
    case REDIT_INSIDE:
        w.var = "aHandleInside";
        w.extents(m("REDIT_INSIDE_EXTENTS"), static_cast<const reditInside*>(handle)->extents);
        break;
    case REDIT_CROP:
        w.var = "aHandleCrop";
        w.extents(m("REDIT_CROP_WINDOW"), static_cast<const reditCrop*>(handle)->window);
        break;
    // REDIT_FONT is read as a polygon record too, so a change to reditPolygon affects the trace of
    // both commands.
    case REDIT_POLYGON:
    case REDIT_FONT:
        w.var = "aHandlePolygon";
        w.polygon(m("REDIT_POLYGON_POLY"), static_cast<const reditPolygon*>(handle)->poly, "PGON");
        break;
    case REDIT_PCROSSING:
        w.var = "aHandlePCrossing";
        w.polygon(m("REDIT_PCROSSING_POLY"), static_cast<const reditPCrossing*>(handle)->poly,
                  "PGON");
        break;
    case REDIT_PINSIDE:
        w.var = "aHandlePInside";
        w.polygon(m("REDIT_PINSIDE_POLY"), static_cast<const reditPInside*>(handle)->poly, "PGON");
        break;
    // The source goes through the same polygon helper, but with the kind "PLINE", so the count and
    // the list are set by the polyline accessors. The width belongs to the record and not to the
    // source, hence the separate line.
    case REDIT_PLINE: {
        const auto* h = static_cast<const reditPLine*>(handle);
        w.var = "aHandlePLine";
        w.polygon(m("REDIT_PLINE_SOURCE"), h->source, "PLINE");
        w.integer(m("REDIT_PLINE_WIDTH"), h->width);
        break;
    }
    case REDIT_LINE: {
        const auto* h = static_cast<const reditLine*>(handle);
        w.var = "aHandleLine";
        // The inner accessor is built once and nested in each coordinate line, giving for example
        // G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)). It depends on var having been set on the
        // line before.
        const std::string s = m("REDIT_LINE_SOURCE");
        w.dbl("G_LINE_X1(&" + s + ")", h->source.x1);
        w.dbl("G_LINE_Y1(&" + s + ")", h->source.y1);
        w.dbl("G_LINE_X2(&" + s + ")", h->source.x2);
        w.dbl("G_LINE_Y2(&" + s + ")", h->source.y2);
        w.integer(m("REDIT_LINE_WIDTH"), h->width);
        break;
    }
    case REDIT_ARC: {
        const auto* h = static_cast<const reditArc*>(handle);
        w.var = "aHandleArc";
        const std::string s = m("REDIT_ARC_SOURCE");
        w.dbl("G_ARC_XCENTER(&" + s + ")", h->source.xcenter);
        w.dbl("G_ARC_YCENTER(&" + s + ")", h->source.ycenter);
        // The two angles go out with 22 decimals while centre and radius get six, so the ends of
        // the arc are not shifted by rounding in the text.
        w.angle("G_ARC_STANGLE(&" + s + ")", h->source.startAngle);
        w.angle("G_ARC_ENDANGLE(&" + s + ")", h->source.endAngle);
        w.dbl("G_ARC_RADIUS(&" + s + ")", h->source.radius);
        w.integer(m("REDIT_ARC_WIDTH"), h->width);
        break;
    }
    case REDIT_CIRCLE: {
        const auto* h = static_cast<const reditCircle*>(handle);
        w.var = "aHandleCircle";
        const std::string s = m("REDIT_CIRCLE_SOURCE");
        w.dbl("G_CIRC_XCENTER(&" + s + ")", h->source.xcenter);
        w.dbl("G_CIRC_YCENTER(&" + s + ")", h->source.ycenter);
        w.dbl("G_CIRC_RADIUS(&" + s + ")", h->source.radius);
        w.integer(m("REDIT_CIRCLE_WIDTH"), h->width);
        break;
    }
    // Four commands share the point record with its width. The variable is aHandlePoint for each,
    // and only the command name in the final call tells them apart.
    case REDIT_POINT:
    case REDIT_CONTOURIOP:
    case REDIT_WIDTH:
    case REDIT_SPECKLE_SIZE: {
        const auto* h = static_cast<const reditPoint*>(handle);
        w.var = "aHandlePoint";
        w.point(m("REDIT_POINT_SOURCE"), h->source);
        w.integer(m("REDIT_POINT_WIDTH"), h->width);
        break;
    }
    // Reads the same record as REDIT_POINT but through a different accessor, and writes the point
    // without a width.
    case REDIT_CENTER:
        w.var = "aHandlePoint";
        w.point(m("REDIT_CENTER_POINT"), static_cast<const reditPoint*>(handle)->source);
        break;
    // The handle here is a bare gPoint with no record around it, so the point accessors are
    // applied to the variable directly. Going through m() would add a record accessor that does
    // not apply.
    case REDIT_OBJECT:
        w.var = "aHandleObject";
        w.dbl("G_XPOINT(&aHandleObject)", static_cast<const gPoint*>(handle)->x);
        w.dbl("G_YPOINT(&aHandleObject)", static_cast<const gPoint*>(handle)->y);
        break;
    // The handle points to a single 32-bit integer, not to a structure, so the variable is
    // assigned by its plain name and the call passes its address.
    case REDIT_BEGIN_RASTERIZE:
        w.var = "aHandleColorValue";
        w.integer("aHandleColorValue", *static_cast<const int32_t*>(handle));
        break;
    case REDIT_MOVE: {
        const auto* h = static_cast<const reditMove*>(handle);
        w.var = "aHandleMove";
        w.point(m("REDIT_MOVE_POINT1"), h->point1);
        w.point(m("REDIT_MOVE_POINT2"), h->point2);
        w.integer(m("REDIT_MOVE_PRESERVE"), h->preserve);
        break;
    }
    case REDIT_COPY: {
        const auto* h = static_cast<const reditCopy*>(handle);
        w.var = "aHandleCopy";
        w.point(m("REDIT_COPY_POINT1"), h->point1);
        w.point(m("REDIT_COPY_POINT2"), h->point2);
        break;
    }
    // The angle keeps its full precision while the pivot has six decimals. The preserve field is
    // traced as a number and not as TRUE or FALSE, so values beyond 0 and 1 stay visible.
    case REDIT_ROTATE: {
        const auto* h = static_cast<const reditRotate*>(handle);
        w.var = "aHandleRotate";
        w.angle(m("REDIT_ROTATE_ANGLE"), h->angle);
        w.point(m("REDIT_ROTATE_POINT"), h->point);
        w.integer(m("REDIT_ROTATE_PRESERVE"), h->preserve);
        break;
    }
    case REDIT_MIRROR: {
        const auto* h = static_cast<const reditMirror*>(handle);
        w.var = "aHandleMirror";
        w.angle(m("REDIT_MIRROR_ANGLE"), h->angle);
        w.point(m("REDIT_MIRROR_POINT"), h->point);
        w.integer(m("REDIT_MIRROR_PRESERVE"), h->preserve);
        break;
    }
    case REDIT_SCALE: {
        const auto* h = static_cast<const reditScale*>(handle);
        w.var = "aHandleScale";
        w.dbl(m("REDIT_SCALE_SCANLINE"), h->scanline);
        w.dbl(m("REDIT_SCALE_PIXEL"), h->pixel);
        w.point(m("REDIT_SCALE_POINT"), h->point);
        w.integer(m("REDIT_SCALE_PRESERVE"), h->preserve);
        break;
    }
    case REDIT_DESKEW: {
        const auto* h = static_cast<const reditDeskew*>(handle);
        w.var = "aHandleDeskew";
        w.angle(m("REDIT_DESKEW_ANGLE"), h->angle);
        w.point(m("REDIT_DESKEW_POINT"), h->point);
        break;
    }
    case REDIT_ROTATE_ALL: {
        const auto* h = static_cast<const reditRotateAll*>(handle);
        w.var = "aHandleRotateAll";
        w.angle(m("REDIT_ROTATE_ALL_ANGLE"), h->angle);
        w.point(m("REDIT_ROTATE_ALL_POINT"), h->point);
        break;
    }
    case REDIT_TURN:
        w.var = "aHandleTurn";
        w.angle(m("REDIT_TURN_ANGLE"), static_cast<const reditTurn*>(handle)->angle);
        break;
    case REDIT_FLIP:
        w.var = "aHandleFlip";
        w.integer(m("REDIT_FLIP_TYPE"), static_cast<const reditFlip*>(handle)->type);
        break;
    case REDIT_RESIZE: {
        const auto* h = static_cast<const reditResize*>(handle);
        w.var = "aHandleResize";
        w.dbl(m("REDIT_RESIZE_WIDTH"), h->width);
        w.dbl(m("REDIT_RESIZE_HEIGHT"), h->height);
        w.point(m("REDIT_RESIZE_ORIGIN"), h->origin);
        break;
    }
    case REDIT_CANVAS: {
        const auto* h = static_cast<const reditCanvas*>(handle);
        w.var = "aHandleCanvas";
        w.dbl(m("REDIT_CANVAS_WIDTH"), h->width);
        w.dbl(m("REDIT_CANVAS_HEIGHT"), h->height);
        break;
    }
    case REDIT_CREATE: {
        const auto* h = static_cast<const reditCreate*>(handle);
        w.var = "aHandleCreate";
        w.dbl(m("REDIT_CREATE_WIDTH"), h->width);
        w.dbl(m("REDIT_CREATE_HEIGHT"), h->height);
        w.dbl(m("REDIT_CREATE_ROW_DPI"), h->rowDpi);
        w.dbl(m("REDIT_CREATE_COL_DPI"), h->colDpi);
        break;
    }
    case REDIT_SPECKLE: {
        const auto* h = static_cast<const reditSpeckle*>(handle);
        w.var = "aHandleSpeckle";
        w.dbl(m("REDIT_SPECKLE_WIDTH"), h->width);
        w.dbl(m("REDIT_SPECKLE_HEIGHT"), h->height);
        w.integer(m("REDIT_SPECKLE_MODE"), h->mode);
        break;
    }
    // Mixes the formats by field: sizes, resolutions and factors as doubles, row and column counts
    // as integers, and the angle with the long format.
    case REDIT_SCALE_SELECTION: {
        const auto* h = static_cast<const reditScaleSelection*>(handle);
        w.var = "aHandleSSelection";
        w.extents(m("REDIT_SCALE_SELECTION_WINDOW"), h->window);
        w.dbl(m("REDIT_SCALE_SELECTION_COLDPI"), h->colDpi);
        w.dbl(m("REDIT_SCALE_SELECTION_ROWDPI"), h->rowDpi);
        w.dbl(m("REDIT_SCALE_SELECTION_SCANLINE"), h->scanline);
        w.dbl(m("REDIT_SCALE_SELECTION_PIXEL"), h->pixel);
        w.integer(m("REDIT_SCALE_SELECTION_NROWS"), h->nrows);
        w.integer(m("REDIT_SCALE_SELECTION_NCOLS"), h->ncols);
        w.angle(m("REDIT_SCALE_SELECTION_ANGLE"), h->angle);
        w.integer(m("REDIT_SCALE_SELECTION_FIT"), h->fit);
        break;
    }
    case REDIT_ZOOM_SELECTION: {
        const auto* h = static_cast<const reditZoomSelection*>(handle);
        w.var = "aHandleZoomSelection";
        w.dbl(m("REDIT_ZOOM_SELECT_ROW_DPI"), h->rowDpi);
        w.dbl(m("REDIT_ZOOM_SELECT_COLUMN_DPI"), h->columnDpi);
        // A fixed name written without looking at the record, so this line is the same in every
        // trace of the command.
        w.set(m("REDIT_ZOOM_SELECT_FUNCTION"), "zoomFunc");
        break;
    }
    case REDIT_ZOOM: {
        const auto* h = static_cast<const reditZoom*>(handle);
        w.var = "aHandleZoom";
        w.extents(m("REDIT_ZOOM_VIEWPORT"), h->viewport);
        w.integer(m("REDIT_ZOOM_CANVAS_NROWS"), h->canvasNrows);
        w.integer(m("REDIT_ZOOM_CANVAS_NCOLS"), h->canvasNcols);
        w.integer(m("REDIT_ZOOM_CANVAS_OFFSX"), h->canvasOffsx);
        w.integer(m("REDIT_ZOOM_CANVAS_OFFSY"), h->canvasOffsy);
        break;
    }
    case REDIT_LAYER_ZOOM: {
        const auto* h = static_cast<const reditLayerZoom*>(handle);
        w.var = "aHandleLayerZoom";
        w.extents(m("REDIT_LAYER_ZOOM_VIEWPORT"), h->viewport);
        w.integer(m("REDIT_LAYER_ZOOM_CANVAS_NCOLS"), h->canvasNcols);
        w.integer(m("REDIT_LAYER_ZOOM_CANVAS_NROWS"), h->canvasNrows);
        w.integer(m("REDIT_LAYER_ZOOM_CANVAS_OFFSX"), h->canvasOffsx);
        w.integer(m("REDIT_LAYER_ZOOM_CANVAS_OFFSY"), h->canvasOffsy);
        w.integer(m("REDIT_LAYER_ZOOM_LAYERNUM"), h->layernum);
        break;
    }
    // Nothing is read from the handle: functions, buffers and context all appear under fixed
    // names. The program that replays the trace has to define zoomFunc, SlineBuff, userContext and
    // the rest.
    case REDIT_FUNCTION:
        w.var = "aHandleFunction";
        w.set(m("REDIT_FUNCTION_ADDRESS"), "zoomFunc");
        w.set(m("REDIT_FUNCTION_INIT_ADDRESS"), "DispInitFunc");
        w.set(m("REDIT_FUNCTION_TERM_ADDRESS"), "DispTermFunc");
        w.set(m("REDIT_FUNCTION_SLINE_ADDRESS"), "SlineFunc");
        w.set(m("REDIT_FUNCTION_BITMAP_ADDRESS"), "BitmapFunc");
        w.set(m("REDIT_FUNCTION_SLINE_BUFFER"), "SlineBuff");
        w.set(m("REDIT_FUNCTION_BITMAP_BUFFER"), "BitmapBuff");
        w.set(m("REDIT_FUNCTION_CONTEXT"), "&userContext");
        break;
    case REDIT_COLOR: {
        const auto* h = static_cast<const reditColor*>(handle);
        w.var = "aHandleColor";
        w.integer(m("REDIT_COLOR_FG"), h->fg);
        w.integer(m("REDIT_COLOR_BG"), h->bg);
        w.integer(m("REDIT_COLOR_HL"), h->hl);
        w.set(m("REDIT_COLOR_FN"), h->fn ? "setColorFunc" : "0");
        break;
    }
    // For this command and the next two the trace holds no assignments, just the call with the
    // variable's address; none of the record's contents are read.
    case REDIT_STATUS: w.var = "aHandleStatus"; break;
    case REDIT_BOUNDS: w.var = "aHandleBounds"; break;
    case REDIT_GET_DEFAULTS: w.var = "aHandleDefaultsPacket"; break;
    case REDIT_SET_DEFAULTS: {
        const auto* h = static_cast<const reditDefaults*>(handle);
        w.var = "aHandlereditDefaults";
        w.dbl(m("REDIT_DEFAULT_ROW_DPI"), h->rowDpi);
        w.dbl(m("REDIT_DEFAULT_COLUMN_DPI"), h->columnDpi);
        break;
    }
    case REDIT_RESET_DPI: {
        const auto* h = static_cast<const reditResetDPI*>(handle);
        w.var = "aHandleResetDPI";
        w.dbl(m("REDIT_RESETDPI_COLUMN_DPI"), h->columnDpi);
        w.dbl(m("REDIT_RESETDPI_ROW_DPI"), h->rowDpi);
        break;
    }
    case REDIT_SET_CUR_RAST_LAYER:
        w.var = "aHandleCurRastLayer";
        w.integer(m("REDIT_CUR_RASTER_LAYER"),
                  static_cast<const reditCurRastLayer*>(handle)->layer);
        break;
    case REDIT_SET_LAYER_VISIBLE: {
        const auto* h = static_cast<const reditLayerVisible*>(handle);
        w.var = "aHandleLayerVisible";
        w.integer(m("REDIT_LAYER_VISIBLE_VALUE"), h->value);
        w.integer(m("REDIT_LAYER_VISIBLE_LAYER"), h->layer);
        break;
    }
    case REDIT_SET_COLOR_BY_LAYER: {
        const auto* h = static_cast<const reditLayerColor*>(handle);
        w.var = "aHandleLayerColor";
        w.integer(m("REDIT_LAYER_COLOR_VALUE"), h->colorValue);
        w.integer(m("REDIT_LAYER_HILITE_VALUE"), h->hiliteValue);
        w.integer(m("REDIT_LAYER_COLOR_LAYER"), h->layer);
        break;
    }
    case REDIT_SET_INSERT_BY_LAYER: {
        const auto* h = static_cast<const reditLayerInsert*>(handle);
        w.var = "aHandleLayerInsert";
        w.integer(m("REDIT_LAYER_INSERT_LAYER"), h->layer);
        w.dbl(m("REDIT_LAYER_INSERT_UNITS"), h->units);
        w.point(m("REDIT_LAYER_INSERT_ORIGIN"), h->origin);
        break;
    }
    case REDIT_LAYER_STATUS: {
        const auto* h = static_cast<const reditLayerStatus*>(handle);
        w.var = "aHandleLayerStatus";
        w.dbl(m("REDIT_LAYER_STATUS_IMAGE_WIDTH"), h->imageWidth);
        w.dbl(m("REDIT_LAYER_STATUS_IMAGE_HEIGHT"), h->imageHeight);
        w.dbl(m("REDIT_LAYER_STATUS_IMAGE_ROW_DPI"), h->imageRowDpi);
        w.dbl(m("REDIT_LAYER_STATUS_IMAGE_COLUMN_DPI"), h->imageColumnDpi);
        w.dbl(m("REDIT_LAYER_STATUS_WORLDINSERTX"), h->worldInsertX);
        w.dbl(m("REDIT_LAYER_STATUS_WORLDINSERTY"), h->worldInsertY);
        w.dbl(m("REDIT_LAYER_STATUS_INCHESPERUSERUNIT"), h->inchesPerUserUnit);
        w.integer(m("REDIT_LAYER_STATUS_LAYERNUM"), h->layernum);
        break;
    }
    case REDIT_SNAP: {
        const auto* h = static_cast<const reditSnap*>(handle);
        w.var = "aHandleSnap";
        w.point(m("REDIT_SNAP_SOURCE"), h->source);
        w.integer(m("REDIT_SNAP_MODE"), h->mode);
        w.dbl(m("REDIT_SNAP_APERTURE"), h->aperture);
        w.dbl(m("REDIT_SNAP_TOLERANCE"), h->tolerance);
        // The suffix makes the constant unsigned in the replay, so a type of 5 is written as 5u.
        // Without it a value above the range of int would take a different type.
        w.set(m("REDIT_SNAP_TYPE"), std::to_string(h->type) + "u");
        break;
    }
    // These accessors are written with the variable itself and not its address, so the expressions
    // are spelled out here instead of being built by m(), which puts an ampersand in front.
    case REDIT_RECT_ARRAY: {
        const auto* h = static_cast<const reditRectArray*>(handle);
        w.var = "aHandleRectArray";
        w.integer("REDIT_RECT_ARRAY_NCOLS(aHandleRectArray)", h->ncols);
        w.integer("REDIT_RECT_ARRAY_NROWS(aHandleRectArray)", h->nrows);
        w.dbl("REDIT_RECT_ARRAY_XTRAN(aHandleRectArray)", h->xtran);
        w.dbl("REDIT_RECT_ARRAY_YTRAN(aHandleRectArray)", h->ytran);
        break;
    }
    case REDIT_POLAR_ARRAY: {
        const auto* h = static_cast<const reditPolarArray*>(handle);
        w.var = "aHandlePolarArray";
        w.integer("REDIT_POLAR_ARRAY_NITEMS(aHandlePolarArray)", h->nitems);
        // Within this one record the point accessors take the address, through m(), while the
        // count, angle and rotate accessors take the plain variable. The two forms must not be
        // exchanged.
        w.point(m("REDIT_POLAR_ARRAY_BASE_POINT"), h->basePoint);
        w.point(m("REDIT_POLAR_ARRAY_DATA_POINT"), h->dataPoint);
        w.dbl("REDIT_POLAR_ARRAY_ANGLE(aHandlePolarArray)", h->angle);
        w.integer("REDIT_POLAR_ARRAY_ROTATE(aHandlePolarArray)", h->rotate);
        break;
    }
    case REDIT_CONVERT: {
        const auto* h = static_cast<const reditConvert*>(handle);
        w.var = "aHandleConvert";
        w.dbl(m("REDIT_CONVERT_ORTHO_TOLERANCE"), h->orthoTolerance);
        w.integer(m("REDIT_CONVERT_ORTHO_USE_WIDTH"), h->orthoUseWidth);
        w.dbl(m("REDIT_CONVERT_GRID_TOLERANCE"), h->gridTolerance);
        w.integer(m("REDIT_CONVERT_GRID_USE_WIDTH"), h->gridUseWidth);
        w.integer(m("REDIT_CONVERT_COMPOSED_SEGMENTS"), h->composedSegments);
        w.integer(m("REDIT_CONVERT_PROMOTE_ALIGNMENTS"), h->promoteAlignments);
        w.integer(m("REDIT_CONVERT_ERASE"), h->erase);
        // The callback appears under a fixed name and is not tested for null. The polygon that
        // follows uses aPoints like any other, so its vertices are written after the scalar
        // settings.
        w.set(m("REDIT_CONVERT_FUNCTION"), "convertCallBack");
        w.polygon(m("REDIT_CONVERT_RECTIFY_INFO"), h->rectifyInfo, "PGON");
        break;
    }
    case REDIT_CONTOUR: {
        const auto* h = static_cast<const reditContour*>(handle);
        w.var = "aHandleContour";
        w.dbl(m("REDIT_CONTOUR_LINE_WIDTH_MAX"), h->lineWidthMax);
        w.dbl(m("REDIT_CONTOUR_SMOOTHING"), h->smoothing);
        w.integer(m("REDIT_CONTOUR_COMPOSE_SEGMENTS"), h->composeSegments);
        w.integer(m("REDIT_CONTOUR_LAYER_FILL"), h->layerFill);
        w.integer(m("REDIT_CONTOUR_TEXT_STRING"), h->textString);
        w.dbl(m("REDIT_CONTOUR_TEXT_OPTION"), h->textOption);
        w.integer(m("REDIT_CONTOUR_ERASE"), h->erase);
        w.set(m("REDIT_CONTOUR_FUNCTION"), "contourCallBack");
        break;
    }
    case REDIT_EDGE:
        w.var = "aHandleEdge";
        w.integer(m("REDIT_EDGE_MODE"), static_cast<const reditEdge*>(handle)->mode);
        break;
    // In the trace this variable is a pointer: fields are reached with an arrow and the call
    // passes it without an ampersand. The shared call at the end would add one, so this case
    // writes its own line and returns, as does REDIT_TEXTWINDOW.
    case REDIT_TEXTLINE: {
        const auto* h = static_cast<const reditTextLine*>(handle);
        w.var = "aHandleTextLine";
        const std::string s = "aHandleTextLine->SourceLine";
        w.dbl("G_LINE_X1(&" + s + ")", h->SourceLine.x1);
        w.dbl("G_LINE_Y1(&" + s + ")", h->SourceLine.y1);
        w.dbl("G_LINE_X2(&" + s + ")", h->SourceLine.x2);
        w.dbl("G_LINE_Y2(&" + s + ")", h->SourceLine.y2);
        w.set("aHandleTextLine->CharSizeMin", std::to_string(h->CharSizeMin) + "u");
        w.set("aHandleTextLine->CharSizeMax", std::to_string(h->CharSizeMax) + "u");
        w.line(std::string("RasterEdit(") + name + ", aHandleTextLine);");
        return;
    }
    case REDIT_TEXTWINDOW: {
        const auto* h = static_cast<const reditTextWindow*>(handle);
        w.var = "aHandleTextWindow";
        w.extents("aHandleTextWindow->Window", h->Window);
        w.set("aHandleTextWindow->CharSizeMin", std::to_string(h->CharSizeMin) + "u");
        w.set("aHandleTextWindow->CharSizeMax", std::to_string(h->CharSizeMax) + "u");
        w.line(std::string("RasterEdit(") + name + ", aHandleTextWindow);");
        return;
    }
    // Here the variable is a structure, not a pointer, so the fields are joined with a dot and the
    // case may fall to the shared call.
    case REDIT_CONVERT_TEXT: {
        const auto* h = static_cast<const reditTextConvert*>(handle);
        w.var = "aHandleTextConvert";
        const std::string v = "aHandleTextConvert.";
        w.dbl(v + "char_alignment", h->char_alignment);
        w.dbl(v + "spacesize", h->spacesize);
        w.dbl(v + "recogthresh", h->recogthresh);
        w.integer(v + "numAmbiguous", h->numAmbiguous);
        // The list may be null, and so may single entries. A null list ends the loop at once, and
        // a null entry is skipped while its index is still used up: with entries "O", null and
        // "0", the lines written are for ambiguous[0] and ambiguous[2].
        for (int32_t i = 0; h->ambiguous && i < h->numAmbiguous; ++i)
            if (h->ambiguous[i])
                w.line("strcpy(" + v + "ambiguous[" + std::to_string(i) + "], " +
                       literal(h->ambiguous[i]) + ");");
        w.set(v + "callback", h->callback ? "callbackTextString" : "NULL");
        w.integer(v + "icrflag", h->icrflag);
        w.integer(v + "delraster", 0);
        w.integer(v + "maxSpaces", h->maxSpaces);
        w.integer(v + "minCharSize", h->minCharSize);
        w.integer(v + "maxCharSize", h->maxCharSize);
        // Fixed as NULL whatever the record holds, unlike the callback above, whose presence is
        // tested. The same goes for ptrWordVerifyFunction.
        w.set(v + "ptrVerifyFunction", "NULL");
        w.integer(v + "wordflag", h->wordflag);
        w.integer(v + "wordlowsim", h->wordlowsim);
        w.integer(v + "wordhighsim", h->wordhighsim);
        w.set(v + "ptrWordVerifyFunction", "NULL");
        w.integer(v + "touchflag", h->touchflag);
        break;
    }
    case REDIT_TRAIN_TEXT: {
        const auto* h = static_cast<const reditTextTrain*>(handle);
        w.var = "aHandleTextTrain";
        const std::string v = "aHandleTextTrain.";
        w.integer(v + "numOrients", h->numOrients);
        w.pointer(v + "SearchOrientations", h->SearchOrientations);
        w.integer(v + "numChars", h->numChars);
        w.pointer(v + "SearchChars", h->SearchChars);
        // A function pointer does not convert to an object pointer implicitly, so the cast is
        // needed before its address can be printed by pointer().
        w.pointer(v + "ptrVerifyFunction", reinterpret_cast<const void*>(h->ptrVerifyFunction));
        break;
    }
    case REDIT_TEXT_ICR_INIT: {
        const auto* h = static_cast<const reditICRInit*>(handle);
        w.var = "aHandleICRInit";
        w.integer("aHandleICRInit.numOfOrients", h->numOfOrients);
        // The elements are written to a separate array named orientations, and the member is
        // pointed at that array afterwards. With two orientations the trace sets orientations[0]
        // and orientations[1]; with a null list it writes none and the member becomes NULL.
        for (int32_t i = 0; h->orientations && i < h->numOfOrients; ++i)
            w.integer("orientations[" + std::to_string(i) + "]", h->orientations[i]);
        w.set("aHandleICRInit.orientations", h->orientations ? "orientations" : "NULL");
        break;
    }
    case REDIT_TEXT_ICR_OPEN: {
        const auto* h = static_cast<const reditICROpen*>(handle);
        w.var = "aHandleICROpen";
        w.boolean("aHandleICROpen.loadAnyFile", h->loadAnyFile);
        // The name is a pointer member, so it is assigned as a literal and may be NULL. This
        // differs from the fixed-size names of the load and save records, which are copied with
        // strcpy.
        w.str("aHandleICROpen.fileName", h->fileName);
        w.integer("aHandleICROpen.fileID", h->fileID);
        w.integer("aHandleICROpen.numOfChars", h->numOfChars);
        w.integer("aHandleICROpen.reason", h->reason);
        break;
    }
    case REDIT_TEXT_ICR_TRAIN: {
        const auto* h = static_cast<const reditICRTrain*>(handle);
        w.var = "aHandleICRTrain";
        w.integer("aHandleICRTrain.fileID", h->fileID);
        w.boolean("aHandleICRTrain.trainOn", h->trainOn);
        break;
    }
    case REDIT_TEXT_ICR_SAVE: {
        const auto* h = static_cast<const reditICRSave*>(handle);
        w.var = "aHandleICRSave";
        w.str("aHandleICRSave.fileName", h->fileName);
        w.integer("aHandleICRSave.fileID", h->fileID);
        w.integer("aHandleICRSave.numOfChars", h->numOfChars);
        break;
    }
    case REDIT_TEXT_ICR_CLOSE:
        w.var = "aHandleICRClose";
        w.integer("aHandleICRClose.fileID", static_cast<const reditICRClose*>(handle)->fileID);
        break;
    case REDIT_TEXT_WORD_INIT: {
        const auto* h = static_cast<const reditTextWordInit*>(handle);
        w.var = "aHandleTextWordInit";
        const std::string v = "aHandleTextWordInit.";
        const std::string count = std::to_string(h->dictCount);
        w.integer(v + "dictCount", h->dictCount);
        // The allocations must come before the element lines below, which store into these lists.
        // calloc also zeroes them, so elements that get no line start as null or 0 in the replay
        // on common platforms.
        w.set(v + "dictNameList", "calloc(" + count + ", sizeof(char *))");
        w.set(v + "errorFlagList", "calloc(" + count + ", sizeof(int))");
        // Each list is tested separately inside the loop, since either may be null while the other
        // is filled. A null dictionary name within the list is still written, as NULL.
        for (int32_t i = 0; i < h->dictCount; ++i) {
            const std::string index = "[" + std::to_string(i) + "]";
            if (h->dictNameList)
                w.str(v + "dictNameList" + index, h->dictNameList[i]);
            if (h->errorFlagList)
                w.integer(v + "errorFlagList" + index, h->errorFlagList[i]);
        }
        w.integer(v + "trainIndex", h->trainIndex);
        if (h->simFileName) {
            // The size is counted on the raw text plus its terminator, not on the escaped form.
            // For a\b that is 3 + 1 = 4 bytes, although the literal on the next line shows two
            // backslashes, because the compiler turns them back into one.
            w.set(v + "simFileName",
                  "malloc(" + std::to_string(std::strlen(h->simFileName) + 1) + ")");
            w.line("strcpy(" + v + "simFileName, " + literal(h->simFileName) + ");");
        } else {
            w.set(v + "simFileName", "NULL");
        }
        break;
    }
    case REDIT_TEXT_WORD_SAVE:
        w.var = "aHandleTextWordSave";
        w.integer("aHandleTextWordSave.numOfWords",
                  static_cast<const reditTextWordSave*>(handle)->numOfWords);
        break;
    case REDIT_TEXT_TOUCH_INIT: {
        const auto* h = static_cast<const reditTextTouchInit*>(handle);
        w.var = "aHandleTextTouchInit";
        w.str("aHandleTextTouchInit.cfgFileName", h->cfgFileName);
        w.str("aHandleTextTouchInit.refFileName", h->refFileName);
        break;
    }
    // Both commands read the same record. The accessor is given the variable's address cast to
    // reditClean, so the expression is written out in full instead of coming from m().
    case REDIT_AUTOCLEAN:
    case REDIT_AUTOCLEANIOP:
        w.var = "aHandleClean";
        w.integer("REDIT_CLEAN_MODE((reditClean *)&aHandleClean)",
                  static_cast<const reditClean*>(handle)->mode);
        break;
    case REDIT_WARP: {
        const auto* h = static_cast<const reditWarp*>(handle);
        w.var = "aHandleWarp";
        w.integer(m("REDIT_WARP_NUMBER_OF_POINTS"), h->numberOfPoints);
        // Points are written in pairs, so both lists must be present; if either is null, the count
        // alone is traced. A zero count writes no pairs.
        for (int32_t i = 0; h->sourcePoint && h->destPoint && i < h->numberOfPoints; ++i) {
            const std::string index = "[" + std::to_string(i) + "]";
            // The index follows the closing bracket of the accessor, giving
            // REDIT_WARP_SOURCE_POINT(&aHandleWarp)[0], and point() then takes the address of that
            // element.
            w.point(m("REDIT_WARP_SOURCE_POINT") + index, h->sourcePoint[i]);
            w.point(m("REDIT_WARP_DEST_POINT") + index, h->destPoint[i]);
        }
        break;
    }
    // A command with a name but no case here, such as REDIT_UNDO, is traced as taking NULL even if
    // a handle was passed. A command that starts to use a record therefore needs its own case, or
    // its data will not appear.
    default: w.line(std::string("RasterEdit(") + name + ", NULL);"); return;
    }
    // Reached by each case that ends in break. Several commands may share one variable, so the
    // name passed in, and not the variable, decides which command is replayed.
    w.call(name);
}

} // namespace

// Walks the text byte by byte and returns it fit for the inside of a C string literal. A null name
// gives an empty string. Bytes from 0x80 upwards are copied unchanged, so names in other alphabets
// keep their original encoding.
std::string reditEscapeName(const char* name)
{
    std::string out;
    if (!name)
        return out;
    for (const char* p = name; *p; ++p) {
        // The conversion matters where plain char is signed: a byte such as 0xE9 would be negative
        // there, pass the test for being below 0x20 and be escaped as a control character.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // Three digits are the longest octal escape C accepts, so a digit that follows in the
            // name cannot be drawn into it: a newline and then 1 gives \0121, read back as \012
            // and 1. A shorter form would be ambiguous. Backslash, three digits and terminator
            // take 5 of the 8 bytes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else if (c == '?' && p[1] == '?') {
            out += "?\\"; // no trigraphs
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Builds the text for one call without touching the file or the trace flags, so it can be used on
// its own. It filters the cases traceHandle cannot take, a null handle and a command without a
// name, and each of them still yields one line.
std::string reditTraceText(int32_t command, const void* handle)
{
    // The two scanline commands leave no text at all, whatever their handle. The test comes before
    // the name lookup because both have names and would otherwise produce a line.
    if (command == REDIT_GET_SLINE || command == REDIT_PUT_SLINE)
        return {};
    const char* name = commandName(command);
    Writer w;
    if (!name) {
        // The number is written in place of the name and the handle is left out, because without a
        // known command there is no telling which record it points to.
        w.line("RasterEdit(" + std::to_string(command) + ", NULL); /* unknown command */");
        return w.text;
    }
    // Must come before traceHandle, whose cases read through the handle without testing it.
    if (!handle) {
        w.line(std::string("RasterEdit(") + name + ", NULL);");
        return w.text;
    }
    traceHandle(w, command, handle, name);
    return w.text;
}

// Appends one call to the file named by QOVTRACE. The file is opened and closed again on each
// call, so what has been traced is out of the program's buffers when this returns and a later
// crash does not lose it.
void reditTrace(int32_t command, const void* handle)
{
    if (gTraceOff)
        return;
    // Read again on each call while tracing is on, so a changed path takes effect with the next
    // call. Once the variable is missing, tracing stays off.
    const std::optional<std::string> path = environmentValue("QOVTRACE");
    if (!path) {
        gTraceOff = true;
        return;
    }
    // Append mode creates a missing file and keeps the contents of an existing one, so several
    // runs collect in one file. If it cannot be opened this call is dropped without a message, but
    // gTraceOff is not set and the next call tries again.
    FILE* file = std::fopen(path->c_str(), "a+");
    if (!file)
        return;
    if (gHeaderPending) {
        const std::time_t now = std::time(nullptr);
        // Starts out empty because localtime can return null; the heading is then written without
        // a date instead of from an unset buffer.
        char date[64] = "";
        if (const std::tm* local = std::localtime(&now))
            std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", local);
        // The leading newline sets this run apart from an earlier one in the same file, and the
        // comment marks keep the heading valid among the C statements.
        std::fprintf(file, "\n// This trace created %s\n", date);
        gHeaderPending = false;
    }
    // May be empty, as for the scanline commands. The file has been opened by then, so such a call
    // can still write the heading.
    const std::string text = reditTraceText(command, handle);
    std::fputs(text.c_str(), file);
    std::fflush(file);
    std::fclose(file);
}

// Puts both flags back to their starting values. Without it, one test run with QOVTRACE unset
// would switch tracing off for all later ones in the process, and a second trace file would get no
// heading.
void reditTraceResetForTest()
{
    gTraceOff = false;
    gHeaderPending = true;
}

// The call trace: a golden record of a command sequence, written by hand
// from the trace formats, and the rules of the trace file.
#include "tests/raster/edit/redit_test_support.h"

#include "raster/edit/redit_trace.h"

#include <sstream>

namespace {

// Checks the C source text that raster edit commands leave in a trace file, and the text made for
// single commands without running them. The tests that trace to a file name it through QOVTRACE,
// issue their commands, and compare the file, less its dated header, with lines written by hand.
// What the trace has decided is kept for the whole process, so it is reset before and after each
// test. Within a test the variable must be set before the first command, because a later setting
// is not looked at.
class ReditTrace : public ReditTest {
protected:
    std::string tracePath;
    // The reset comes last, so that nothing an earlier test in this process settled about tracing
    // carries over into the first command of this one.
    void SetUp() override
    {
        ReditTest::SetUp();
        tracePath = path("trace.c");
        reditTraceResetForTest();
    }
    // The variable goes before the reset, so that a command issued after it finds no trace file
    // named. The base fixture is torn down last, in the reverse order of SetUp.
    void TearDown() override
    {
        unsetenv("QOVTRACE");
        reditTraceResetForTest();
        ReditTest::TearDown();
    }
    // Uses tracePath as it is at the time of the call, since setenv copies the string. A test that
    // wants another path must change the member first.
    void traceOn() { setenv("QOVTRACE", tracePath.c_str(), 1); }
};

// Without the header line (which holds the date).
std::string body(const std::string& text)
{
    // The header starts with an empty line, so the leading newline is part of what has to match.
    const std::string head = "\n// This trace created ";
    // A text without the header comes back whole behind a marker, so the comparison fails and its
    // message still shows what was in the file.
    if (text.compare(0, head.size(), head) != 0)
        return "<no header>" + text;
    // The empty line after the header ends it. The search begins behind the fixed words, and the 2
    // skips both newlines, so the result starts with the first traced statement.
    const size_t end = text.find("\n\n", head.size());
    return end == std::string::npos ? "<bad header>" : text.substr(end + 2);
}

// Only its being non-null shows in the trace: the expected text has the fixed name setLoadFunc,
// neither this name nor an address.
int loadCallback(uint32_t, uint32_t)
{
    return 1;
}

TEST_F(ReditTrace, SequenceIsTracedAsCSource)
{
    // Must come before setLayer, which is already a traced command and settles whether this
    // process traces.
    traceOn();
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(100, 50, 300, 200), REDIT_OK);
    // The canvas numbers are rows, columns, then the x and y offsets: 50, 100, 2, 3 appear in the
    // trace in the same order.
    reditZoom zoom{{0, 0, 99, 49}, 50, 100, 2, 3};
    ASSERT_EQ(RasterEdit(REDIT_ZOOM, &zoom), REDIT_OK);
    reditLoad l{};
    // The name held is C:\scans\say "hi".tif. The trace escapes its backslashes and quotes once
    // for C, and the expected text below escapes that once more for this source.
    std::strcpy(l.fn, "C:\\scans\\say \"hi\".tif");
    l.angle = 0.5;
    l.fmt = 10;
    l.rowDpi = 0;
    l.columnDpi = 0;
    l.callback = loadCallback;
    // The load fails, yet its seven lines are expected in full: a command is traced whatever its
    // result.
    EXPECT_EQ(RasterEdit(REDIT_LOAD, &l), REDIT_E_FILE);
    gPoint vertices[] = {{1, 2}, {3.5, 4}, {5, 6}};
    // Only the vertex count and list are expected in the trace, after the points themselves. The
    // extents 1, 2, 5, 6 and the field after the count leave no line.
    reditPolygon poly{{{1, 2, 5, 6}, 3, 1, vertices}};
    (void)RasterEdit(REDIT_POLYGON, &poly); // traced whatever the picking family does
    reditEdge edge{1, nullptr};
    (void)RasterEdit(REDIT_EDGE, &edge); // as above
    // A code without a name is written as its number: REDIT_ERASE is 4, so 204 appears, with a
    // comment in place of a handle. The call itself still returns REDIT_OK.
    EXPECT_EQ(RasterEdit(REDIT_ERASE + 200, nullptr), REDIT_OK);
    // The row value comes first in the struct but the column value first in the trace, so two
    // different numbers are used to tell them apart. The layer selection expected after this
    // command is one it issues itself.
    reditResetDPI reset{150, 250};
    ASSERT_EQ(RasterEdit(REDIT_RESET_DPI, &reset), REDIT_OK);
    (void)RasterEdit(REDIT_AUTODESKEW, nullptr);
    reditSline sline{0, nullptr};
    (void)RasterEdit(REDIT_GET_SLINE, &sline); // not traced
    // The null last member is expected as 0, which is valid C for a null pointer, rather than as
    // the text a pointer format would give.
    reditColor color{1, -1, 4, nullptr};
    ASSERT_EQ(RasterEdit(REDIT_COLOR, &color), REDIT_OK);

    // Coordinates and resolutions have six decimals, angles many more, and counts, modes and
    // colours are plain integers. The handle fields come before the RasterEdit call that uses
    // them, so the text can run as a program.
    const std::string expected =
        "    REDIT_CUR_RASTER_LAYER(&aHandleCurRastLayer) = 0;\n"
        "    RasterEdit(REDIT_SET_CUR_RAST_LAYER, &aHandleCurRastLayer);\n"
        "    REDIT_CREATE_WIDTH(&aHandleCreate) = 100.000000;\n"
        "    REDIT_CREATE_HEIGHT(&aHandleCreate) = 50.000000;\n"
        "    REDIT_CREATE_ROW_DPI(&aHandleCreate) = 300.000000;\n"
        "    REDIT_CREATE_COL_DPI(&aHandleCreate) = 200.000000;\n"
        "    RasterEdit(REDIT_CREATE, &aHandleCreate);\n"
        "    G_EXTENTS_XMIN(&REDIT_ZOOM_VIEWPORT(&aHandleZoom)) = 0.000000;\n"
        "    G_EXTENTS_YMIN(&REDIT_ZOOM_VIEWPORT(&aHandleZoom)) = 0.000000;\n"
        "    G_EXTENTS_XMAX(&REDIT_ZOOM_VIEWPORT(&aHandleZoom)) = 99.000000;\n"
        "    G_EXTENTS_YMAX(&REDIT_ZOOM_VIEWPORT(&aHandleZoom)) = 49.000000;\n"
        "    REDIT_ZOOM_CANVAS_NROWS(&aHandleZoom) = 50;\n"
        "    REDIT_ZOOM_CANVAS_NCOLS(&aHandleZoom) = 100;\n"
        "    REDIT_ZOOM_CANVAS_OFFSX(&aHandleZoom) = 2;\n"
        "    REDIT_ZOOM_CANVAS_OFFSY(&aHandleZoom) = 3;\n"
        "    RasterEdit(REDIT_ZOOM, &aHandleZoom);\n"
        "    strcpy(REDIT_LOAD_FN(&aHandleLoad), \"C:\\\\scans\\\\say \\\"hi\\\".tif\");\n"
        "    REDIT_LOAD_ANGLE(&aHandleLoad) = 0.5000000000000000000000;\n"
        "    REDIT_LOAD_FMT(&aHandleLoad) = 10;\n"
        "    REDIT_LOAD_COLUMN_DPI(&aHandleLoad) = 0.000000;\n"
        "    REDIT_LOAD_ROW_DPI(&aHandleLoad) = 0.000000;\n"
        "    REDIT_LOAD_CALLBACK(&aHandleLoad) = setLoadFunc;\n"
        "    RasterEdit(REDIT_LOAD, &aHandleLoad);\n"
        "    G_XPOINT(&aPoints[0]) = 1.000000;\n"
        "    G_YPOINT(&aPoints[0]) = 2.000000;\n"
        "    G_XPOINT(&aPoints[1]) = 3.500000;\n"
        "    G_YPOINT(&aPoints[1]) = 4.000000;\n"
        "    G_XPOINT(&aPoints[2]) = 5.000000;\n"
        "    G_YPOINT(&aPoints[2]) = 6.000000;\n"
        "    G_PGON_VERTCNT(&REDIT_POLYGON_POLY(&aHandlePolygon)) = 3;\n"
        "    G_PGON_VERTLST(&REDIT_POLYGON_POLY(&aHandlePolygon)) = &aPoints[0];\n"
        "    RasterEdit(REDIT_POLYGON, &aHandlePolygon);\n"
        "    REDIT_EDGE_MODE(&aHandleEdge) = 1;\n"
        "    RasterEdit(REDIT_EDGE, &aHandleEdge);\n"
        "    RasterEdit(204, NULL); /* unknown command */\n"
        "    REDIT_RESETDPI_COLUMN_DPI(&aHandleResetDPI) = 250.000000;\n"
        "    REDIT_RESETDPI_ROW_DPI(&aHandleResetDPI) = 150.000000;\n"
        "    RasterEdit(REDIT_RESET_DPI, &aHandleResetDPI);\n"
        "    REDIT_CUR_RASTER_LAYER(&aHandleCurRastLayer) = 0;\n"
        "    RasterEdit(REDIT_SET_CUR_RAST_LAYER, &aHandleCurRastLayer);\n"
        "    RasterEdit(REDIT_AUTODESKEW, NULL);\n"
        "    REDIT_COLOR_FG(&aHandleColor) = 1;\n"
        "    REDIT_COLOR_BG(&aHandleColor) = -1;\n"
        "    REDIT_COLOR_HL(&aHandleColor) = 4;\n"
        "    REDIT_COLOR_FN(&aHandleColor) = 0;\n"
        "    RasterEdit(REDIT_COLOR, &aHandleColor);\n";
    // Read while the trace is still in force, so every command's text must have reached the file
    // by the time the command returns.
    const std::string text = fileText(tracePath);
    EXPECT_EQ(body(text), expected);
    // One header per process run of the trace.
    size_t headers = 0;
    // Starting again at at + 1 steps past the match just found. Counting over the whole text
    // catches a header repeated before later commands.
    for (size_t at = text.find("// This trace created"); at != std::string::npos;
         at = text.find("// This trace created", at + 1))
        ++headers;
    EXPECT_EQ(headers, 1u);
}

// A picking and editing session: every command is traced before it runs,
// the commands a command issues itself (speckle selection opens a cut pick
// and ADD mode) right after it.
TEST_F(ReditTrace, PickingAndEditingSessionIsTraced)
{
    traceOn();
    ASSERT_EQ(setLayer(0), REDIT_OK);
    // No resolution is given here; the helper's defaults show in the trace as 200 by 200.
    ASSERT_EQ(create(64, 48), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_PICK_CUT, nullptr), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), REDIT_OK);
    reditWindow window{{2, 3, 40.5, 30}};
    ASSERT_EQ(RasterEdit(REDIT_WINDOW, &window), REDIT_OK);
    gPoint object{12.25, 7};
    (void)RasterEdit(REDIT_OBJECT, &object); // nothing there: traced all the same
    ASSERT_EQ(RasterEdit(REDIT_UNPICK, nullptr), REDIT_OK);
    reditMove move{{1, 2}, {11.5, 2}, 1};
    ASSERT_EQ(RasterEdit(REDIT_MOVE, &move), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), REDIT_OK);
    // The height comes first in the struct and the width second, while the trace writes the width
    // first: 4 and 5 appear as height 4, width 5.
    reditSpeckle speckle{4, 5, 1};
    ASSERT_EQ(RasterEdit(REDIT_SPECKLE, &speckle), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_SPECK_END, nullptr), REDIT_OK);
    // The handle is a plain integer, so the trace assigns its value to aHandleColorValue instead
    // of filling a struct.
    int32_t black = 1;
    ASSERT_EQ(RasterEdit(REDIT_BEGIN_RASTERIZE, &black), REDIT_OK);
    reditLine line{{0, 1, 20, 1}, {}, 3};
    ASSERT_EQ(RasterEdit(REDIT_LINE, &line), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_END_RASTERIZE, nullptr), REDIT_OK);
    // A quarter is exact in binary, so the long row of decimals ends in zeros and can be written
    // by hand.
    reditTurn turn{0.25};
    ASSERT_EQ(RasterEdit(REDIT_TURN, &turn), REDIT_OK);

    const std::string expected =
        "    REDIT_CUR_RASTER_LAYER(&aHandleCurRastLayer) = 0;\n"
        "    RasterEdit(REDIT_SET_CUR_RAST_LAYER, &aHandleCurRastLayer);\n"
        "    REDIT_CREATE_WIDTH(&aHandleCreate) = 64.000000;\n"
        "    REDIT_CREATE_HEIGHT(&aHandleCreate) = 48.000000;\n"
        "    REDIT_CREATE_ROW_DPI(&aHandleCreate) = 200.000000;\n"
        "    REDIT_CREATE_COL_DPI(&aHandleCreate) = 200.000000;\n"
        "    RasterEdit(REDIT_CREATE, &aHandleCreate);\n"
        "    RasterEdit(REDIT_PICK_CUT, NULL);\n"
        "    RasterEdit(REDIT_ADD, NULL);\n"
        "    G_EXTENTS_XMIN(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 2.000000;\n"
        "    G_EXTENTS_YMIN(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 3.000000;\n"
        "    G_EXTENTS_XMAX(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 40.500000;\n"
        "    G_EXTENTS_YMAX(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 30.000000;\n"
        "    RasterEdit(REDIT_WINDOW, &aHandleWindow);\n"
        "    G_XPOINT(&aHandleObject) = 12.250000;\n"
        "    G_YPOINT(&aHandleObject) = 7.000000;\n"
        "    RasterEdit(REDIT_OBJECT, &aHandleObject);\n"
        "    RasterEdit(REDIT_UNPICK, NULL);\n"
        "    G_XPOINT(&REDIT_MOVE_POINT1(&aHandleMove)) = 1.000000;\n"
        "    G_YPOINT(&REDIT_MOVE_POINT1(&aHandleMove)) = 2.000000;\n"
        "    G_XPOINT(&REDIT_MOVE_POINT2(&aHandleMove)) = 11.500000;\n"
        "    G_YPOINT(&REDIT_MOVE_POINT2(&aHandleMove)) = 2.000000;\n"
        "    REDIT_MOVE_PRESERVE(&aHandleMove) = 1;\n"
        "    RasterEdit(REDIT_MOVE, &aHandleMove);\n"
        "    RasterEdit(REDIT_UNDO, NULL);\n"
        "    REDIT_SPECKLE_WIDTH(&aHandleSpeckle) = 5.000000;\n"
        "    REDIT_SPECKLE_HEIGHT(&aHandleSpeckle) = 4.000000;\n"
        "    REDIT_SPECKLE_MODE(&aHandleSpeckle) = 1;\n"
        "    RasterEdit(REDIT_SPECKLE, &aHandleSpeckle);\n"
        "    RasterEdit(REDIT_PICK_CUT, NULL);\n"
        "    RasterEdit(REDIT_ADD, NULL);\n"
        "    RasterEdit(REDIT_SPECK_END, NULL);\n"
        "    aHandleColorValue = 1;\n"
        "    RasterEdit(REDIT_BEGIN_RASTERIZE, &aHandleColorValue);\n"
        "    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = 0.000000;\n"
        "    G_LINE_Y1(&REDIT_LINE_SOURCE(&aHandleLine)) = 1.000000;\n"
        "    G_LINE_X2(&REDIT_LINE_SOURCE(&aHandleLine)) = 20.000000;\n"
        "    G_LINE_Y2(&REDIT_LINE_SOURCE(&aHandleLine)) = 1.000000;\n"
        "    REDIT_LINE_WIDTH(&aHandleLine) = 3;\n"
        "    RasterEdit(REDIT_LINE, &aHandleLine);\n"
        "    RasterEdit(REDIT_END_RASTERIZE, NULL);\n"
        "    REDIT_TURN_ANGLE(&aHandleTurn) = 0.2500000000000000000000;\n"
        "    RasterEdit(REDIT_TURN, &aHandleTurn);\n";
    EXPECT_EQ(body(fileText(tracePath)), expected);
}

// Every line of every command's trace is one complete C statement (or the
// call of an unknown code with its comment).
TEST_F(ReditTrace, EveryTracedLineIsAStatement)
{
    gPoint pts[] = {{1, 1}, {2, 2}};
    char name[] = "dict\\one";
    char* names[] = {name};
    int32_t flags[] = {0};
    reditTextWordInit words{1, names, flags, 0, name};
    reditEdge edge{2, nullptr};
    reditConvert convert{};
    convert.rectifyInfo = {{0, 0, 0, 0}, 2, 65536, pts};
    // Zeroed, so any pointers in it are null. The check for "(nil)" below is for the way glibc
    // prints such a pointer.
    reditTextTrain train{};
    reditWarp warp{1, 2, pts, pts};
    reditLoad load{};
    // The name holds a bell, a tab and two question marks before an equals sign, which C may read
    // as a trigraph for #. The backslash between them keeps this source free of the trigraph too.
    std::strcpy(load.fn, "bell\a tab\t ?\?= end");
    reditScaleSelection scale{};
    // NaN has no decimal digits to print; its line must still have the form of a statement.
    scale.angle = std::nan("");
    const struct {
        int code;
        const void* handle;
    } cases[] = {{REDIT_EDGE, &edge},
                 {REDIT_CONVERT, &convert},
                 {REDIT_TEXT_WORD_INIT, &words},
                 {REDIT_TRAIN_TEXT, &train},
                 {REDIT_WARP, &warp},
                 {REDIT_AUTODESKEW, nullptr},
                 {REDIT_LOAD, &load},
                 {REDIT_SCALE_SELECTION, &scale},
                 {150, nullptr},
                 {REDIT_ERASE, nullptr}};
    // Asks for exactly four blanks of indentation and an ending semicolon, or the comment that
    // follows an unknown code. Reading line[4] is valid even for a line of four characters, where
    // it gives the terminating zero.
    const auto statement = [](const std::string& line) {
        const std::string tail = "; /* unknown command */";
        const bool ends = (!line.empty() && line.back() == ';') ||
                          (line.size() > tail.size() &&
                           line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
        return line.compare(0, 4, "    ") == 0 && line[4] != ' ' && ends;
    };
    for (const auto& c : cases) {
        // The text is asked for directly, so no command runs, and neither a trace file nor
        // QOVTRACE is needed.
        std::istringstream lines(reditTraceText(c.code, c.handle));
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_TRUE(statement(line)) << c.code << ": " << line;
            EXPECT_EQ(line.find('\t'), std::string::npos) << line;
            EXPECT_EQ(line.find('\a'), std::string::npos) << line;
            EXPECT_EQ(line.find("?\?="), std::string::npos) << line;
            EXPECT_EQ(line.find("(nil)"), std::string::npos) << line;
        }
        // An empty text would pass the loop without a single check.
        EXPECT_GT(count, 0) << c.code;
    }
    EXPECT_EQ(
        reditTraceText(REDIT_EDGE, &edge),
        "    REDIT_EDGE_MODE(&aHandleEdge) = 2;\n    RasterEdit(REDIT_EDGE, &aHandleEdge);\n");
}

// The escaped name is as long as the text needs: a 255-byte name of
// backslashes comes out whole, 510 bytes.
TEST_F(ReditTrace, EscapedNamesAreNeverCut)
{
    // The struct is zeroed first, so a zero byte follows the 255 backslashes and ends the name.
    reditSave s{};
    std::memset(s.fn, '\\', 255);
    const std::string text = reditTraceText(REDIT_SAVE, &s);
    const std::string expected =
        "    strcpy(REDIT_SAVE_FN(&aHandleSave), \"" + std::string(510, '\\') + "\");\n";
    // Only the start is compared, because the lines for the other fields of the save follow the
    // name.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(reditEscapeName("a\\b\"c"), "a\\\\b\\\"c");
}

// The first command finds no variable and settles the matter: the second, issued with QOVTRACE
// set, succeeds but makes no file.
TEST_F(ReditTrace, WithoutTheVariableNothingIsWrittenEvenWhenItIsSetLater)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    traceOn();
    ASSERT_EQ(setLayer(1), REDIT_OK);
    EXPECT_FALSE(fs::exists(tracePath));
}

// A failed opening must not switch the trace off as a missing variable does. The folder is made
// between two commands: the first is lost, and the second is written behind a header of its own.
TEST_F(ReditTrace, AFileThatCannotBeOpenedSkipsOnlyThatCall)
{
    const std::string folder = path("later");
    tracePath = folder + "/trace.c";
    traceOn();
    ASSERT_EQ(setLayer(0), REDIT_OK);
    EXPECT_FALSE(fs::exists(tracePath));
    fs::create_directories(folder);
    ASSERT_EQ(setLayer(2), REDIT_OK);
    EXPECT_EQ(body(fileText(tracePath)),
              "    REDIT_CUR_RASTER_LAYER(&aHandleCurRastLayer) = 2;\n"
              "    RasterEdit(REDIT_SET_CUR_RAST_LAYER, &aHandleCurRastLayer);\n");
}

} // namespace

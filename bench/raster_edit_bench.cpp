// A typical editing sequence through the raster command interpreter on the
// dense A0 drawing at 400 dpi: pick, move the selection, rotate the moved
// selection, undo. Two rows: the pick takes the connected object under a
// point (on the dense page lines cross, so that object is a large network)
// or the straight stroke near a given line. Each command is timed on its own
// (engine frame and toolbox heap included) and reported per iteration as
// pick_ms, move_ms, rotate_ms and undo_ms; the iteration time is their sum.
// The page is restored untimed between iterations. Target: a pick well
// under 50 ms.
#include "side_by_side.h"
#include "synthetic_drawing.h"

#include "raster/draw/fat_line.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// A stroke drawn across the page; the pick starts on it.
constexpr int kStroke[5] = {2000, 2500, 2600, 4200, 5}; // x0, y0, x1, y1, width

TPicture* drawnPage()
{
    static TPicture* picture = [] {
        TPicture* p = CopyTPicture(page(Content::Dense, Sheet::A0).picture);
        if (!p ||
            !DrawFatLineTPicture(p, kStroke[0], kStroke[1], kStroke[2], kStroke[3], kStroke[4], 1))
            checkFailed("edit: the page could not be drawn");
        return p;
    }();
    return picture;
}

void require(bool ok, const char* what)
{
    if (!ok)
        checkFailed(std::string("edit: ") + what);
}

// A fresh interpreter holding the page, shown whole on a 1400-column canvas.
void openPage()
{
    reditResetState();
    TPicture* p = drawnPage();
    reditCurRastLayer layer{0};
    require(RasterEdit(REDIT_SET_CUR_RAST_LAYER, &layer) == REDIT_OK, "no layer");
    const double columns = rastGetImageWidth(p), rows = rastGetImageHeight(p);
    reditCreate create{columns, rows, 400, 400};
    require(RasterEdit(REDIT_CREATE, &create) == REDIT_OK, "no image");
    reditZoom zoom{{0, 0, columns - 1, rows - 1}, int32_t(1400 * rows / columns), 1400, 0, 0};
    require(RasterEdit(REDIT_ZOOM, &zoom) == REDIT_OK, "no zoom");
}

// Puts the page back into the interpreter's image, untimed.
void restorePage()
{
    RasterEditState& st = reditState();
    for (TPicture* q : {st.curImage, st.selImage}) {
        rastUndoResetImage(q);
        rastUndoDisableImage(q);
        rastClearImage(q);
    }
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    require(rastOrImage(st.curImage, drawnPage(), 0) != 0, "page not restored");
}

// Black pixels of a picture.
double blackPixels(const TPicture* p)
{
    const int32_t columns = int32_t(rastGetImageWidth(p)), rows = int32_t(rastGetImageHeight(p));
    std::vector<int32_t> sline(size_t(columns) + 5);
    double n = 0;
    for (int32_t y = 0; y < rows; ++y) {
        ReadSlineTPicture(p, uint32_t(y), sline.data(), 0, uint32_t(columns - 1), nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            n += r[1] - r[0];
    }
    return n;
}

void editSequence(benchmark::State& state, int pickCommand)
{
    openPage();
    using Clock = std::chrono::steady_clock;
    double pick = 0, move = 0, rotate = 0, undo = 0;
    for (auto _ : state) {
        restorePage();
        require(RasterEdit(REDIT_PICK_CUT, nullptr) == REDIT_OK, "pick kind");
        require(RasterEdit(REDIT_ADD, nullptr) == REDIT_OK, "add mode");
        gPoint at{(kStroke[0] + kStroke[2]) / 2.0, (kStroke[1] + kStroke[3]) / 2.0};
        reditMove by{{0, 0}, {60, 40}, 0};
        reditRotate turn{0.1, {at.x, at.y}, 0};
        const auto t0 = Clock::now();
        reditLine near{
            {kStroke[0] + 4.0, kStroke[1] - 8.0, kStroke[2] + 4.0, kStroke[3] + 8.0}, {}, 0};
        const int picked = pickCommand == REDIT_LINE ? RasterEdit(REDIT_LINE, &near)
                                                     : RasterEdit(REDIT_OBJECT, &at);
        const auto t1 = Clock::now();
        const int moved = RasterEdit(REDIT_MOVE, &by);
        const auto t2 = Clock::now();
        const int turned = RasterEdit(REDIT_ROTATE, &turn);
        const auto t3 = Clock::now();
        const int undone = RasterEdit(REDIT_UNDO, nullptr);
        const auto t4 = Clock::now();
        require(picked == REDIT_OK && moved == REDIT_OK && turned == REDIT_OK && undone == REDIT_OK,
                "a command of the sequence failed");
        const auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        pick += ms(t0, t1);
        move += ms(t1, t2);
        rotate += ms(t2, t3);
        undo += ms(t3, t4);
        state.SetIterationTime(std::chrono::duration<double>(t4 - t0).count());
    }
    // The size of what the pick takes, once more untimed.
    restorePage();
    require(RasterEdit(REDIT_PICK_CUT, nullptr) == REDIT_OK, "pick kind");
    require(RasterEdit(REDIT_ADD, nullptr) == REDIT_OK, "add mode");
    gPoint at{(kStroke[0] + kStroke[2]) / 2.0, (kStroke[1] + kStroke[3]) / 2.0};
    reditLine near{{kStroke[0] + 4.0, kStroke[1] - 8.0, kStroke[2] + 4.0, kStroke[3] + 8.0}, {}, 0};
    require((pickCommand == REDIT_LINE ? RasterEdit(REDIT_LINE, &near)
                                       : RasterEdit(REDIT_OBJECT, &at)) == REDIT_OK,
            "the last pick failed");
    state.counters["picked_kpx"] = blackPixels(reditState().selImage) / 1000;
    const double n = double(state.iterations());
    state.counters["pick_ms"] = pick / n;
    state.counters["move_ms"] = move / n;
    state.counters["rotate_ms"] = rotate / n;
    state.counters["undo_ms"] = undo / n;
    reditResetState();
}

void registerAll()
{
    const std::string name = pageName(Content::Dense, Sheet::A0);
    registerOnce("edit-sequence-object/" + name,
                 [](benchmark::State& s) { editSequence(s, REDIT_OBJECT); });
    registerOnce("edit-sequence-line/" + name,
                 [](benchmark::State& s) { editSequence(s, REDIT_LINE); });
}

const int registered = (registerBenchmarks(registerAll), 0);

} // namespace

// The redisplay commands: which pictures REDIT_HIGHLIGHT_REDRAW and
// REDIT_FOREGROUND_REDRAW show, in which colour and order, for every state
// of the selection; each display's pixels against the bit model painted
// into its picture.
#include "tests/raster/edit/redit_test_support.h"

#include <random>
#include <string>
#include <vector>

namespace {

using ReditRedisplay = ReditTest;

// Width and height differ so that exchanged rows and columns cannot pass unnoticed.
constexpr uint32_t kWidth = 48, kHeight = 40;
// The colours differ from each other and from replay's initial -1, so colorName can map each one
// back without doubt.
constexpr int32_t kFg = 3, kBg = 4, kHl = 5;

// What the display routine hands out, in order: colour pairs and runs.
struct Event {
    // Selects how a, b and c are read; a colour pair leaves c at 0.
    bool color;
    int32_t a, b, c; // (colour, foreground) or (first, last, row)
};
// Colours and runs share one list because replay needs their relative order: a run belongs to the
// last colour announced before it.
std::vector<Event> gEvents;
void recordColor(uint32_t color, uint32_t foreground)
{
    gEvents.push_back({true, int32_t(color), int32_t(foreground), 0});
}
void recordRun(int32_t first, int32_t last, int32_t row)
{
    gEvents.push_back({false, first, last, row});
}

std::string colorName(int32_t color)
{
    switch (color) {
    case kFg: return "fg";
    case kBg: return "bg";
    case kHl: return "hl";
    // An unexpected colour appears as its number in the failure text, and -1 means that none was
    // announced.
    default: return std::to_string(color);
    }
}

// The pictures the events drew, each named by the model its pixels equal
// and followed by its colour ("sel/hl cur/fg"), and the colour announced
// after the last one (the colour reset).
struct Replay {
    std::string shown;
    std::string finalColor;
};

// Collects the runs between two colour events into one picture and names it by comparison with the
// models. Colour hl, runs of cur, colour hl, runs of sel, colour hl gives shown "cur/hl sel/hl"
// and finalColor "hl".
Replay replay(const std::vector<std::pair<std::string, BitModel>>& models)
{
    Replay r;
    int32_t color = -1;
    // Set by the first run after a colour, so a colour pair with no runs behind it, such as the
    // reset, adds no display.
    bool open = false;
    BitModel drawn(kHeight, kWidth);
    const auto close = [&] {
        if (!open)
            return;
        // The question mark stays if the pixels equal no model, for example when a picture was
        // drawn in part or two were drawn under one colour.
        std::string name = "?";
        for (const auto& [n, m] : models)
            if (m == drawn)
                name = n;
        r.shown += (r.shown.empty() ? "" : " ") + name + "/" + colorName(color);
        drawn = BitModel(kHeight, kWidth);
        open = false;
    };
    for (const Event& e : gEvents) {
        if (e.color) {
            // Must come before color changes, since close labels the finished picture with the
            // colour still in force.
            close();
            EXPECT_EQ(e.b, kFg) << "every pair carries the foreground";
            color = e.a;
            continue;
        }
        open = true;
        // Runs include both ends: first 2 and last 4 set three pixels.
        for (int32_t x = e.a; x <= e.b; ++x)
            drawn.at(uint32_t(x), uint32_t(e.c)) = 1;
    }
    EXPECT_FALSE(open) << "the last display is followed by the colour reset";
    // Runs left open have already failed the check above; closing them still puts their picture
    // into the compared text.
    close();
    r.finalColor = colorName(color);
    return r;
}

// Every case of both commands. The pictures are named by their slots: in
// REMOVE mode the slots hold each other's pictures.
TEST_F(ReditRedisplay, ShowsThePicturesOfTheSelectionState)
{
    enum { ADD = REDIT_SELMODE_ADD, REM = REDIT_SELMODE_REMOVE, NONE = REDIT_SELMODE_NONE };
    enum { WIN = REDIT_WINDOW, ALL = REDIT_ALL };
    struct Selection {
        // The table fills these fields by position, so reordering them would silently change the
        // cases.
        int32_t picking, pickCount, selMode, selModeAtPick, lastPick, unpicked;
        int32_t entityPick, showEntity, speckle;
    };
    struct Case {
        const char* name;
        Selection s;
        // An empty text means that nothing is displayed; reset is expected after either command.
        const char *highlight, *foreground, *reset;
    };
    // In "window, REMOVE" the slots are exchanged, so the selection is found in cur and
    // highlighted, while sel gets the foreground. For REDIT_ALL not undone, selModeAtPick decides
    // which command shows both pictures, and selMode decides the reset colour. The reset does not
    // depend on picking: "not picking, picks left" still ends in hl.
    const Case cases[] = {
        {"not picking", {0, 0, NONE, NONE, WIN, 0, 0, 0, 0}, "", "cur/fg", "fg"},
        {"not picking, picks left", {0, 2, ADD, ADD, WIN, 0, 0, 0, 0}, "", "cur/fg", "hl"},
        {"picking, nothing picked", {1, 0, ADD, ADD, WIN, 0, 0, 0, 0}, "", "cur/fg", "hl"},
        {"entity pick, shown", {1, 1, ADD, ADD, WIN, 0, 1, 1, 0}, "pick/hl", "cur/fg", "hl"},
        {"entity pick, hidden", {1, 1, ADD, ADD, WIN, 0, 1, 0, 0}, "", "cur/fg", "hl"},
        {"all in ADD", {1, 1, ADD, ADD, ALL, 0, 0, 0, 0}, "cur/hl sel/hl", "", "hl"},
        {"all in ADD, now REMOVE", {1, 1, REM, ADD, ALL, 0, 0, 0, 0}, "cur/hl sel/hl", "", "fg"},
        {"all in REMOVE", {1, 1, REM, REM, ALL, 0, 0, 0, 0}, "", "cur/fg sel/fg", "fg"},
        {"all in REMOVE, now ADD", {1, 1, ADD, REM, ALL, 0, 0, 0, 0}, "", "cur/fg sel/fg", "hl"},
        {"all undone, ADD", {1, 1, ADD, ADD, ALL, 1, 0, 0, 0}, "sel/hl", "cur/fg", "hl"},
        {"all undone, REMOVE", {1, 1, REM, ADD, ALL, 1, 0, 0, 0}, "cur/hl", "sel/fg", "fg"},
        {"window, ADD", {1, 1, ADD, ADD, WIN, 0, 0, 0, 0}, "sel/hl", "cur/fg", "hl"},
        {"window, REMOVE", {1, 3, REM, ADD, WIN, 0, 0, 0, 0}, "cur/hl", "sel/fg", "fg"},
        {"speckles, REMOVE", {1, 1, REM, REM, WIN, 0, 0, 0, 1}, "cur/hl", "sel/fg", "bg"},
    };

    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(kWidth, kHeight), REDIT_OK);
    reditLayerVisible visible{1, 0};
    ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), REDIT_OK);
    // The zoom spans the whole picture at its own size, so runs arrive in model coordinates and
    // replay can plot them unscaled.
    reditLayerZoom zoom{{0, 0, kWidth, kHeight}, kHeight, kWidth, 0, 0, 0};
    ASSERT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &zoom), REDIT_OK);
    reditFunction f{};
    f.address = recordRun;
    ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &f), REDIT_OK);
    reditColor colors{kFg, kBg, kHl, recordColor};
    ASSERT_EQ(RasterEdit(REDIT_COLOR, &colors), REDIT_OK);

    RasterEditState& st = reditState();
    // A fixed seed gives the same three pictures on every run, and random contents keep them
    // distinct enough to be told apart.
    std::mt19937 rng(39);
    const std::vector<std::pair<std::string, BitModel>> models{
        {"cur", randomModel(kHeight, kWidth, rng)},
        {"sel", randomModel(kHeight, kWidth, rng)},
        {"pick", randomModel(kHeight, kWidth, rng)}};
    paint(models[0].second);
    for (const auto& [picture, m] :
         {std::pair{st.selImage, models[1].second}, std::pair{st.pickImage, models[2].second}}) {
        PictureHandle p(pictureFromModel(m));
        ASSERT_TRUE(rastOrImage(picture, p.get(), 0));
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is written directly instead of through commands, so the slots are not
        // exchanged between cases and the model names stay valid. Every field of Selection is
        // assigned, leaving nothing over from the previous case.
        st.picking = c.s.picking;
        st.pickCount = c.s.pickCount;
        st.selMode = c.s.selMode;
        st.selModeAtPick = c.s.selModeAtPick;
        st.lastPick = c.s.lastPick;
        st.unpicked = c.s.unpicked;
        st.entityPick = c.s.entityPick;
        st.showEntity = c.s.showEntity;
        st.speckle = c.s.speckle;
        st.speckleMode = 0;
        for (const int command : {REDIT_HIGHLIGHT_REDRAW, REDIT_FOREGROUND_REDRAW}) {
            SCOPED_TRACE(command);
            // Both commands run on the same state, so the first one's events must go before the
            // second is judged.
            gEvents.clear();
            EXPECT_EQ(RasterEdit(command, nullptr), REDIT_OK);
            const Replay r = replay(models);
            EXPECT_EQ(r.shown, command == REDIT_HIGHLIGHT_REDRAW ? c.highlight : c.foreground);
            EXPECT_EQ(r.finalColor, c.reset);
            // The stored colour has to agree with the last one announced to the callback.
            EXPECT_EQ(colorName(st.lastDrawColor), c.reset);
        }
        // Showing changes no picture.
        EXPECT_EQ(current(), models[0].second);
        // The pictures are painted once for all cases, so a change here would also spoil the cases
        // that follow.
        EXPECT_EQ(modelFromPicture(st.selImage), models[1].second);
        EXPECT_EQ(modelFromPicture(st.pickImage), models[2].second);
    }
}

} // namespace

// The colour dialog's end taken into the options: what the running
// program shows and what a later start reads from the same settings.
#include <gtest/gtest.h>

#include <optional>

#include "dialogs/model/dlg_op_color.h"
#include "environment/startup_settings.h"
#include "platform/ui.h"
#include "tests/support/scratch_folder.h"

namespace {

// Compared as the whole message text, so a change of wording in the dialog has to be made here
// too.
constexpr char16_t kNotice[] = u"作業ウィンドウの背景色は次回起動時に有効になります。";

// One flat record for the five settings the dialog edits, so that a whole state compares in one
// step. The initialisers below are positional, so the order of the members has to stay as it is.
struct Colours {
    int32_t raster, vector, selectionEntry, guideEntry, background;
    friend bool operator==(const Colours&, const Colours&) = default;
};

// The option fields carry other names than the dialog's: the vector mode is read from
// fadeOtherLayers, the guide from constructionColorIndex and the background from printColorMode.
Colours coloursOf(const OptionValues& o)
{
    return {o.RasterSystemColor, o.DrawColors.fadeOtherLayers,
            static_cast<int32_t>(o.PenColorTable[kEntrySelectionIndex]),
            o.DrawColors.constructionColorIndex, o.DrawColors.printColorMode};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Colours; a failed comparison then prints the five numbers instead of raw bytes.
void PrintTo(const Colours& c, std::ostream* os)
{
    *os << "{" << c.raster << ", " << c.vector << ", " << c.selectionEntry << ", " << c.guideEntry
        << ", " << c.background << "}";
}

} // namespace

// Running program: starts from what the settings file holds (nothing:
// the defaults). A later start: a fresh load of the same settings folder.
TEST(OpColorDialog, EndsTakenIntoTheRunningProgramAndTheNextStart)
{
    struct Case {
        const char* name;
        int end;
        CDlgOpColorNew chosen;
        Colours running;
        Colours nextStart;
        // Whether the background notice is expected; the rows set it where the chosen background
        // differs from the default 0.
        bool notice;
    };
    OptionValues defaults;
    const Colours start = coloursOf(defaults);
    // The rows below lean on these defaults. Entries are stored as twice the dialog's choice, so
    // selection 2 and guide 6 stand for the default 4 and 12 and count as no change.
    ASSERT_EQ(start, (Colours{0, 0, 4, 12, 0}));
    auto chosen = [](int32_t raster, int32_t vector, int32_t selection, int32_t guide,
                     int32_t background, bool save) {
        CDlgOpColorNew d;
        d.rasterMode = raster;
        d.vectorMode = vector;
        d.selection = selection;
        d.guide = guide;
        d.background = background;
        d.save = save;
        return d;
    };
    // Selection 3 and guide 4 are expected as entries 6 and 8. The running background stays 0 in
    // every row, even where 1 is chosen. After OK a later start sees only the background; after
    // save it sees all five.
    const Case cases[] = {
        {"cancel", kIdCancel, chosen(1, 1, 5, 1, 1, false), start, start, false},
        {"OK, colours", kIdOk, chosen(1, 0, 3, 4, 0, false), {1, 0, 6, 8, 0}, start, false},
        // The notice promises the next start: the background is kept.
        {"OK, background", kIdOk, chosen(0, 0, 2, 6, 1, false), start, {0, 0, 4, 12, 1}, true},
        {"OK, all", kIdOk, chosen(1, 1, 0, 0, 1, false), {1, 1, 0, 0, 0}, {0, 0, 4, 12, 1}, true},
        {"save, all",
         kIdSave,
         chosen(1, 1, 6, 5, 1, true),
         {1, 1, 12, 10, 0},
         {1, 1, 12, 10, 1},
         true},
        {"save, colours",
         kIdSave,
         chosen(0, 1, 1, 6, 0, true),
         {0, 1, 2, 12, 0},
         {0, 1, 2, 12, 0},
         false},
        {"save, nothing changed", kIdSave, chosen(0, 0, 2, 6, 0, true), start, start, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that nothing an earlier row saved is loaded as this row's
        // start.
        ScratchFolder folder;
        SettingsPaths paths;
        paths.settingsFolder = folder.path();
        paths.optionIni = folder / kOptionIniName;
        paths.dimensionIni = folder / kDimensionIniName;
        OptionValues running;
        LoadFrameSettings(paths, running);
        // The headless messages are shared by the whole test program; they are emptied here so
        // that the count below belongs to this row alone.
        headlessUi().reset();

        // The save flag turns an OK into kIdSave. This is checked apart from c.end, which the
        // cancel row sets to kIdCancel although its End(kIdOk) still gives kIdOk.
        EXPECT_EQ(c.chosen.End(kIdOk), c.chosen.save ? kIdSave : kIdOk);
        const OpColorResult result = ApplyOpColor(c.chosen, c.end, running, paths.optionIni);
        // A background change alone counts as changed: the running colours equal the start, but
        // the next start differs.
        EXPECT_EQ(result.changed, c.running != start || c.nextStart != start);
        EXPECT_FALSE(result.writeFailed);
        EXPECT_EQ(coloursOf(running), c.running);
        OptionValues next;
        LoadFrameSettings(paths, next);
        EXPECT_EQ(coloursOf(next), c.nextStart);
        const auto& messages = headlessUi().messages();
        // Must stop the test on a mismatch, because messages[0] is read next.
        ASSERT_EQ(messages.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(messages[0].text, kNotice);
            EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
        }
    }
    headlessUi().reset();
}

// The dialog opens on the options: the selection and guide entries halved.
TEST(OpColorDialog, OpensOnTheOptions)
{
    OptionValues o;
    o.RasterSystemColor = 1;
    o.DrawColors.fadeOtherLayers = 0;
    // An odd entry is rounded down when halved: 11 gives selection 5, while the guide's 8 gives
    // exactly 4.
    o.PenColorTable[kEntrySelectionIndex] = 11;
    o.DrawColors.constructionColorIndex = 8;
    o.DrawColors.printColorMode = 1;
    const CDlgOpColorNew d = CDlgOpColorNew::From(o);
    EXPECT_EQ(d.rasterMode, 1);
    EXPECT_EQ(d.vectorMode, 0);
    EXPECT_EQ(d.selection, 5);
    EXPECT_EQ(d.guide, 4);
    EXPECT_EQ(d.background, 1);
    EXPECT_FALSE(d.save);
}

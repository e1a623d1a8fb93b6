// The conversion, character conversion and default values dialogs through
// the scripted host: what each shows at first, OK against Save against
// Cancel (the settings file compared byte for byte with a hand-written
// one), the fields' limits and the dialogs' own refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_conv.h"
#include "dialogs/model/dlg_op_def.h"
#include "platform/ui.h"
#include "support/scratch_folder.h"
#include "tests/support/utf16_bytes.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

// Drives the option dialog models without a window and checks what reaches the running options and
// the settings file. A test builds a dialog from an OptionValues, queues answers in the scripted
// host and shows the dialog; the end code then goes with the dialog to its Apply function, which
// updates the options and, after Save, writes the file. The fixture's host keeps what the showings
// loaded, so a test can look back at the first or the last one. Messages go to the shared headless
// recorder, which has to be reset before they are counted.
class OptionDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // The old host is kept because the installed one is a member of this fixture and is gone
        // after the test.
        previous_ = installDialogHost(&host);
        headlessUi().reset();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the installed pointer is replaced
        // while the host it points to still exists.
        installDialogHost(previous_);
        headlessUi().reset();
    }
    // The settings file lies in the scratch folder, so a save in a test cannot touch a real one.
    std::filesystem::path Ini() const { return dir.path() / "Tessmarline.ini"; }
    // Reads the settings file as raw bytes. A file that is not there gives an empty string, so
    // tests that expect no file ask exists() instead.
    std::string FileBytes() const
    {
        // Binary mode keeps the \r\n pairs and the two-byte characters as they are on disk, which
        // the byte comparison depends on.
        std::ifstream in(Ini(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The text a field was loaded with in the latest showing of that kind. The kind must have been
    // shown before, as back() needs an element, and the field must be a text one: radios and check
    // boxes are loaded as double, for which std::get throws.
    std::u16string Shown(DialogKind kind, const char* field) const
    {
        return std::get<std::u16string>(host.Loaded(kind).back().at(field));
    }

    ScriptedDialogHost host;
    ScratchFolder dir;

private:
    DialogHost* previous_ = nullptr;
};

// At 200 dpi one pixel is 0.127 mm and 10^6 pixels 126999.995 mm.
const LengthLimits kLimits200 = {0.127, 126999.995};

// The pixel size is rounded while the upper limit comes from the unrounded one. With 25.399999 mm
// to the inch, 25.399999 / 200 = 0.126999995, shown as 0.127; a million of those are 126999.995,
// not the 127000 that the rounded size would give. At 400 dpi both are half as large. The
// comparisons are exact, so a change in the rounding shows here.
TEST_F(OptionDialogs, LengthLimitsAtTheDefaultResolution)
{
    const LengthLimits at200 = OptionLengthLimits(200);
    EXPECT_EQ(at200.pixel, 0.127);
    EXPECT_EQ(at200.upper, 126999.995);
    const LengthLimits at400 = OptionLengthLimits(400);
    EXPECT_EQ(at400.pixel, 0.0635);
    EXPECT_EQ(at400.upper, 63499.9975);
}

// Takes each answer through Show and ApplyOpConv and compares the eight running values and the
// file. OK changes the running values without a file, Save does both, and Cancel does neither.
TEST_F(OptionDialogs, ConversionOkSaveAndCancel)
{
    struct Case {
        const char* name;
        Answer answer;
        int end;
        ConvertOptions running; // after the end is taken
        const char16_t* file;   // the settings file, none when not written
    };
    // The expected results start from the default options and change just the fields the answer
    // should get through, so a field altered by mistake shows as a difference.
    const ConvertOptions defaults;
    ConvertOptions contour = defaults;
    contour.mode = 1;
    contour.smooth = 7;
    contour.contourWidthMax = 2.5;
    contour.deleteRaster = 0;
    ConvertOptions straightened = defaults;
    straightened.straighten = 1;
    straightened.straightenAngle = 12.5;
    straightened.straightenMinLen = 3;
    straightened.gapHandling = 0;
    // For the out-of-range case: the mode is taken although the two values typed with it are
    // refused, since a refusal concerns one field and not the whole answer.
    ConvertOptions refusedKept = defaults;
    refusedKept.mode = 1;
    // The saved file holds the settings of both modes, so the drawing-mode case also expects the
    // contour keys with their defaults. In the refused cases 0.1 mm is below the 0.127 mm pixel of
    // kLimits200 and 45.5 is above the slope limit of 45; OK still closes the dialog, with the old
    // values back in those fields.
    const Case cases[] = {
        {"OK in contour mode",
         Answer({{"mode", 1.0}, {"smooth", 7.0}, {"contourWidthMax", 2.5}, {"deleteRaster", 0.0}},
                kIdOk),
         kIdOk, contour, nullptr},
        {"save in drawing mode",
         Answer({{"straighten", 1.0},
                 {"straightenAngle", 12.5},
                 {"straightenMinLen", 3.0},
                 {"gapHandling", 0.0}},
                kIdOk, {"save"}),
         CDlgOpConvNew::kSave, straightened,
         u"[TessmarlineSettings]\r\nCnvMode=0\r\nCnvSmooth=5\r\nCnvLWMax=5\r\nCnvDel=1\r\n"
         u"CnvModAng=12.5\r\nCnvModLen=3\r\nCnvModFlg=1\r\nCnvGapFlg=0\r\n"},
        {"cancel", Answer({{"mode", 1.0}, {"smooth", 2.0}}, kIdCancel), kIdCancel, defaults,
         nullptr},
        // Precision 10, a width below one pixel: each field keeps its value.
        {"out of range", Answer({{"mode", 1.0}, {"smooth", 10.0}, {"contourWidthMax", 0.1}}, kIdOk),
         kIdOk, refusedKept, nullptr},
        {"slope over 45", Answer({{"straightenAngle", 45.5}, {"straightenMinLen", 0.1}}, kIdOk),
         kIdOk, defaults, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by the save case would make the later cases fail, as they expect none.
        std::filesystem::remove(Ini());
        OptionValues o;
        CDlgOpConvNew dialog(o.Convert, kLimits200);
        host.Queue(DialogKind::OpConvNew, c.answer);
        const int end = host.Show(dialog);
        EXPECT_EQ(end, c.end);
        // Applying succeeds after Cancel too; that nothing changed is seen from the values below
        // and not from the return value.
        EXPECT_TRUE(ApplyOpConv(dialog, end, o, Ini()));
        const ConvertOptions& r = o.Convert;
        EXPECT_EQ(r.mode, c.running.mode);
        EXPECT_EQ(r.smooth, c.running.smooth);
        EXPECT_EQ(r.contourWidthMax, c.running.contourWidthMax);
        EXPECT_EQ(r.deleteRaster, c.running.deleteRaster);
        EXPECT_EQ(r.straighten, c.running.straighten);
        EXPECT_EQ(r.straightenAngle, c.running.straightenAngle);
        EXPECT_EQ(r.straightenMinLen, c.running.straightenMinLen);
        EXPECT_EQ(r.gapHandling, c.running.gapHandling);
        if (c.file)
            EXPECT_EQ(FileBytes(), Utf16Bytes(c.file));
        else
            EXPECT_FALSE(std::filesystem::exists(Ini()));
    }
    // The host recorded this showing before it typed the first answer, so the mode is still 0 here
    // although that answer set it to 1. Radios are loaded as numbers and edit fields as text.
    const auto shown = host.Loaded(DialogKind::OpConvNew).front();
    EXPECT_EQ(std::get<double>(shown.at("mode")), 0);
    EXPECT_EQ(std::get<std::u16string>(shown.at("smooth")), u"5");
    EXPECT_EQ(std::get<std::u16string>(shown.at("contourWidthMax")), u"5");
    EXPECT_EQ(std::get<std::u16string>(shown.at("straightenMinLen")), u"10");
}

// The radios decide which mode's fields take input; the correction check
// box leaves its slope and length alone.
TEST_F(OptionDialogs, ConversionModeSwapsTheFieldsItEnables)
{
    struct Row {
        const char* field;
        bool drawing, contour;
    };
    const Row rows[] = {
        {"mode", true, true},
        {"deleteRaster", true, true},
        {"smooth", false, true},
        {"contourWidthMax", false, true},
        {"straighten", true, false},
        {"straightenAngle", true, false},
        {"straightenMinLen", true, false},
        {"gapHandling", true, false},
    };
    CDlgOpConvNew dialog(ConvertOptions{}, kLimits200);
    for (const int32_t mode : {0, 1})
        for (const Row& r : rows) {
            // The enabled state is worked out from the current values, so setting the mode
            // directly is enough and no showing is needed.
            dialog.values.mode = mode;
            EXPECT_EQ(dialog.FieldEnabled(r.field), mode == 0 ? r.drawing : r.contour)
                << r.field << " in mode " << mode;
        }
    // Switching the radio without closing: the contour fields take input.
    dialog.values.mode = 0;
    // Precision is disabled in mode 0, and the scripted host throws on typing into a disabled
    // field. The showing therefore passes only if the new mode takes effect before the precision
    // is entered.
    host.Queue(DialogKind::OpConvNew, Answer({{"mode", 1.0}, {"smooth", 3.0}}, kIdOk));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.values.smooth, 3);
}

// Covers the same ends as the conversion dialog, plus the rule that the smallest size must not
// exceed the largest. Equal sizes pass here, unlike in the default values dialog.
TEST_F(OptionDialogs, CharacterConversionOkSaveCancelAndOrder)
{
    struct Case {
        const char* name;
        // A refused OK leaves the dialog open and the host goes on to the next queued answer, so
        // such a case needs a second one to close it. A refused Save is followed by the end of its
        // own answer, and one answer is enough.
        std::vector<Answer> answers;
        int end;
        ConvTextOptions running;
        const char16_t* file;
        bool refused; // the order message, the focus on the smallest size
    };
    const ConvTextOptions defaults;
    ConvTextOptions equal = defaults;
    equal.alignRatio = 20;
    equal.minSize = 2;
    equal.maxSize = 2;
    ConvTextOptions threshold = defaults;
    threshold.mode = 1;
    threshold.minConfidence = 75;
    threshold.train = 0;
    // The order cases change one size against the default of the other: 20 is above the largest,
    // 10.16, and 1 is below the smallest, 1.016. Both must leave the options and the file alone.
    const Case cases[] = {
        {"OK with equal sizes",
         {Answer({{"alignRatio", 20.0}, {"minSize", 2.0}, {"maxSize", 2.0}}, kIdOk)},
         kIdOk,
         equal,
         nullptr,
         false},
        {"save with the threshold",
         {Answer({{"mode", 1.0}, {"minConfidence", 75.0}, {"train", 0.0}}, kIdOk, {"save"})},
         CDlgOpConvText::kSave,
         threshold,
         u"[TessmarlineSettings]\r\nCvTx_Tra=0\r\nCvTx_Del=1\r\nCvTx_Ali=0\r\nCvTx_Spc=1\r\n"
         u"CvTx_Min=1.016\r\nCvTx_Max=10.16\r\nCvTx_Mod=1\r\nCvTx_Cnf=75\r\n",
         false},
        {"cancel",
         {Answer({{"spaceRatio", 50.0}}, kIdCancel)},
         kIdCancel,
         defaults,
         nullptr,
         false},
        // Refused (the next answer cancels).
        {"OK with the smallest above the largest",
         {Answer({{"minSize", 20.0}}, kIdOk), Answer({}, kIdCancel)},
         kIdCancel,
         defaults,
         nullptr,
         true},
        {"save with the smallest above the largest",
         {Answer({{"maxSize", 1.0}}, kIdCancel, {"save"})},
         kIdCancel,
         defaults,
         nullptr,
         true},
        {"ratio over 100",
         {Answer({{"alignRatio", 100.5}, {"spaceRatio", 100.0}}, kIdOk)},
         kIdOk,
         [&] {
             // 100 is still inside the range and is taken, while the 100.5 typed for the other
             // ratio is dropped, so a single field differs from the defaults.
             ConvTextOptions t = defaults;
             t.spaceRatio = 100;
             return t;
         }(),
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Ini());
        // The recorder outlives a case, and the counts below must cover this case's messages
        // alone.
        headlessUi().reset();
        OptionValues o;
        CDlgOpConvText dialog(o.ConvText, kLimits200);
        for (const Answer& a : c.answers)
            host.Queue(DialogKind::OpConvText, a);
        const int end = host.Show(dialog);
        EXPECT_EQ(end, c.end);
        EXPECT_TRUE(ApplyOpConvText(dialog, end, o, Ini()));
        const ConvTextOptions& r = o.ConvText;
        EXPECT_EQ(r.train, c.running.train);
        EXPECT_EQ(r.deleteRaster, c.running.deleteRaster);
        EXPECT_EQ(r.alignRatio, c.running.alignRatio);
        EXPECT_EQ(r.spaceRatio, c.running.spaceRatio);
        EXPECT_EQ(r.minSize, c.running.minSize);
        EXPECT_EQ(r.maxSize, c.running.maxSize);
        EXPECT_EQ(r.mode, c.running.mode);
        EXPECT_EQ(r.minConfidence, c.running.minConfidence);
        if (c.file)
            EXPECT_EQ(FileBytes(), Utf16Bytes(c.file));
        else
            EXPECT_FALSE(std::filesystem::exists(Ini()));
        // The order message once; a refused ratio is told by its field.
        int orderMessages = 0, rangeMessages = 0;
        // Each comparison adds 0 or 1 to its counter. The range message is matched by its ending,
        // so whatever text precedes the range does not matter.
        for (const auto& m : headlessUi().messages()) {
            orderMessages += m.text == kMaxBelowMinMessage && m.icon == MessageIcon::Warning;
            rangeMessages += m.text.ends_with(u"数値の入力範囲は 0 から 100 まで。");
        }
        EXPECT_EQ(orderMessages, c.refused ? 1 : 0);
        // The case is recognised by its name, so renaming it in the table means changing it here
        // as well.
        EXPECT_EQ(rangeMessages, std::string_view(c.name) == "ratio over 100" ? 1 : 0);
        // The focus request stays in the model after the dialog has been cancelled, which is why
        // it can still be read here.
        EXPECT_EQ(dialog.focusField, c.refused ? "minSize" : "");
    }
    // Shown reads the last showing. It has the default size again because each case builds its
    // dialog from a fresh OptionValues.
    EXPECT_EQ(Shown(DialogKind::OpConvText, "minSize"), u"1.016");
    // The threshold takes input only with its check box set.
    CDlgOpConvText dialog(ConvTextOptions{}, kLimits200);
    EXPECT_FALSE(dialog.FieldEnabled("minConfidence"));
    dialog.values.mode = 1;
    EXPECT_TRUE(dialog.FieldEnabled("minConfidence"));
}

// Checks what the default values dialog loads before anything is typed. Text sizes are held in
// pixels and shown in millimetres at the given resolution: 8 pixels at 200 dpi are 8 × 0.127 =
// 1.016 mm, and 80 are 10.16 mm.
TEST_F(OptionDialogs, DefaultValuesShowTheOptions)
{
    const std::pair<int32_t, int32_t> intervals[] = {{5, 0},  {10, 1}, {15, 2},
                                                     {30, 3}, {45, 4}, {60, 5}};
    // The list index stands for the minutes, so 10 minutes is entry 1. The save test below goes
    // the other way, from entry 1 to 10 minutes.
    for (const auto& [minutes, index] : intervals)
        EXPECT_EQ(AutoSaveIndex(minutes), index) << minutes;

    OptionValues o;
    // The last argument is the look the window has now, which is not the index of the style in the
    // list: look 11 is entry 1.
    CDlgOpDefNew dialog(o, 200, 0, 11);
    EXPECT_EQ(dialog.style, 1); // "Windows 7 look"
    // The texts exist only once the dialog has been shown, so it is shown and cancelled at once.
    host.Queue(DialogKind::OpDefNew, Answer({}, kIdCancel));
    (void)host.Show(dialog);
    const std::pair<const char*, std::u16string> texts[] = {
        {"dpi", u"200"},
        {"speckleX", u"5"},
        {"speckleY", u"5"},
        {"selTextMin", u"1.016"},
        {"selTextMax", u"10.16"},
        {"panZoom", u"1.4"},
        {"dragStartDistance", u"10"},
        {"dragEntityMax", u"100"},
        {"dragPointEntityMax", u"5"},
    };
    for (const auto& [field, text] : texts)
        EXPECT_EQ(Shown(DialogKind::OpDefNew, field), text) << field;
    EXPECT_EQ(std::get<double>(host.Loaded(DialogKind::OpDefNew).back().at("unit")), 0);
    // A look the table lacks shows the first style.
    EXPECT_EQ(CDlgOpDefNew(o, 200, 0, 1).style, 0);
}

// Runs the same input through OK and through Save. The running options must come out alike, and
// the file is written for Save alone.
TEST_F(OptionDialogs, DefaultValuesOkAndSave)
{
    // Kept to show that applying a new work folder changes the option and not the current
    // directory of the process.
    const std::filesystem::path before = std::filesystem::current_path();
    const std::u16string work = (dir.path() / "work").u16string();
    // The folder must exist before the dialog is shown, since a missing one is refused.
    std::filesystem::create_directory(dir.path() / "work");
    // Lists and radios are typed by index, so autoSaveInterval 1 means 10 minutes. The new dpi
    // does not affect the sizes typed beside it: they are converted at the 200 the dialog was
    // built with, and at 300 the 2.54 mm would become 30 pixels instead of 20.
    const Answer::Fields typed = {
        {"dpi", 300.0},
        {"unit", 2.0},
        {"workDirectory", work},
        {"selTextMin", 2.54},
        {"selTextMax", 25.4},
        {"speckleX", 3.0},
        {"autoSave", 1.0},
        {"autoSaveInterval", 1.0},
        {"dragStartDistance", 20.0},
        {"charSize", 2.0},
        {"panZoom", 2.0},
        {"wheel", 1.0},
    };
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "OK");
        std::filesystem::remove(Ini());
        OptionValues o;
        CDlgOpDefNew dialog(o, 200, 0, 0);
        host.Queue(DialogKind::OpDefNew,
                   save ? Answer(typed, kIdOk, {"save"}) : Answer(typed, kIdOk));
        const int end = host.Show(dialog);
        // The later checks mean nothing with another end code, so the test stops here.
        ASSERT_EQ(end, save ? CDlgOpDefNew::kSave : kIdOk);
        const OpDefNewResult result = ApplyOpDefNew(dialog, end, o, Ini());
        EXPECT_TRUE(result.applied);
        EXPECT_TRUE(result.viewsChanged);
        EXPECT_TRUE(result.filterChanged);
        EXPECT_FALSE(result.autoBackupWasOn);
        EXPECT_EQ(o.DefaultDpi, 300);
        EXPECT_EQ(o.DisplayUnit, 2);
        // The folder is stored with a slash at its end although it was typed without one, and the
        // file below has it too.
        EXPECT_EQ(o.General.workDirectory, work + u"/");
        // Back to pixels at 200 dpi: 2.54 × 200 / 25.399999 and
        // 25.4 × 200 / 25.399999, to six places.
        EXPECT_EQ(o.General.selTextSizeMin, 20.000001);
        EXPECT_EQ(o.General.selTextSizeMax, 200.000008);
        EXPECT_EQ(o.SpeckleX, 3);
        EXPECT_EQ(o.SpeckleY, 5);
        EXPECT_EQ(o.General.autoSave, 1);
        EXPECT_EQ(o.General.autoSaveMinutes, 10);
        EXPECT_EQ(o.General.dragStartDistance, 20);
        EXPECT_EQ(o.MparamDrawSettings.charSizeStep, 2);
        EXPECT_EQ(o.General.panZoomFactor, 2);
        EXPECT_EQ(o.General.wheelScrolls, 1);
        EXPECT_EQ(std::filesystem::current_path(), before);
        if (!save) {
            EXPECT_FALSE(std::filesystem::exists(Ini()));
            continue;
        }
        // The file is written whole, including keys such as LineDeg and CloudPitch that the answer
        // did not touch. Sizes have fewer digits here than in memory: 20.000001 is written as 20
        // and 200.000008 as 200.
        const std::u16string expected =
            u"[TessmarlineSettings]\r\nSurveyMode=1\r\nUnit=2\r\nDPI=300\r\nSpeckleX=3\r\n"
            u"SpeckleY=5\r\nLineDeg=45\r\nSelTxSzMin=20\r\nSelTxSzMax=200\r\n"
            u"Edge=0\r\nWheel=1\r\nPlot=1\r\nWorkDirectory=" +
            work +
            u"/\r\nCloudPitch=5\r\nCloudMaxlen=20\r\nAutoSave=1\r\nAS_Span=10\r\n"
            u"VFilterSave=1\r\nDynamicDrag=1\r\nDragJudgeLen=20\r\nDragEntNum=100\r\n"
            u"DragPntEntNum=5\r\nPrmChrSz=2\r\nPrmPanZoom=2\r\n";
        EXPECT_EQ(FileBytes(), Utf16Bytes(expected));
    }
}

// Each refusal keeps the dialog open (the next answer cancels it) and
// leaves the options and the settings file as they were.
TEST_F(OptionDialogs, DefaultValuesRefusals)
{
    // The scratch folder itself serves as a valid work folder, so the size case gets past the
    // folder check and fails on the sizes. Two sizes of 3 mm are refused: here the largest must be
    // above the smallest.
    const std::u16string work = dir.path().u16string();
    struct Case {
        const char* name;
        Answer::Fields typed;
        std::u16string message; // empty: the field refused the value itself
        const char* focus;
    };
    const Case cases[] = {
        {"no work folder", {}, kInvalidPathMessage, "workDirectory"},
        {"missing folder",
         {{"workDirectory", work + u"/none"}},
         kInvalidPathMessage,
         "workDirectory"},
        {"equal character sizes",
         {{"workDirectory", work}, {"selTextMin", 3.0}, {"selTextMax", 3.0}},
         kMaxBelowMinMessage,
         "selTextMin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessUi().reset();
        OptionValues o;
        // With the folder cleared, a case that types none starts with an invalid one, which is
        // what the first case needs.
        o.General.workDirectory.clear();
        CDlgOpDefNew dialog(o, 200, 0, 0);
        // One answer presses Save and then OK, so both ways out are tried and each adds a message.
        // The second answer is there to close the dialog, which is still open.
        host.Queue(DialogKind::OpDefNew, Answer(c.typed, kIdOk, {"save"}));
        host.Queue(DialogKind::OpDefNew, Answer({}, kIdCancel));
        const int end = host.Show(dialog);
        EXPECT_EQ(end, kIdCancel);
        EXPECT_FALSE(ApplyOpDefNew(dialog, end, o, Ini()).applied);
        EXPECT_FALSE(std::filesystem::exists(Ini()));
        ASSERT_EQ(headlessUi().messages().size(), 2u); // save, then OK
        EXPECT_EQ(headlessUi().messages()[1].text, c.message);
        EXPECT_EQ(dialog.focusField, c.focus);
    }
    // Fields outside their limits keep their values.
    const std::pair<const char*, double> outside[] = {
        {"dpi", 20},
        {"dpi", 2001},
        {"panZoom", 5.5},
        {"panZoom", 0.5},
        {"dragStartDistance", 51},
        {"dragEntityMax", 1001},
        {"dragPointEntityMax", 101},
        {"speckleX", -1},
    };
    OptionValues o;
    // OK checks the work folder as well, so without a valid one these showings would be refused
    // for a reason that has nothing to do with the limits.
    o.General.workDirectory = work;
    for (const auto& [field, value] : outside) {
        CDlgOpDefNew dialog(o, 200, 0, 0);
        host.Queue(DialogKind::OpDefNew, Answer({{field, value}}, kIdOk));
        // A value outside its limits does not keep the dialog open. The field goes back to what it
        // had, and OK accepts that.
        ASSERT_EQ(host.Show(dialog), kIdOk) << field;
        // Applying to a copy leaves the starting options the same for the next value. All six
        // checks run each time, so a refused value that ended up in another of these fields would
        // be noticed too.
        OptionValues after = o;
        (void)ApplyOpDefNew(dialog, kIdOk, after, Ini());
        EXPECT_EQ(after.DefaultDpi, 200) << field;
        EXPECT_EQ(after.General.panZoomFactor, 1.4) << field;
        EXPECT_EQ(after.General.dragStartDistance, 10) << field;
        EXPECT_EQ(after.General.dragEntityMax, 100) << field;
        EXPECT_EQ(after.General.dragPointEntityMax, 5) << field;
        EXPECT_EQ(after.SpeckleX, 5) << field;
    }
}

// The icon size and the display style change the window at once; Cancel
// puts back what the window had when the dialog opened.
TEST_F(OptionDialogs, DefaultValuesCancelUndoesTheLiveDisplay)
{
    struct Case {
        const char* name;
        Answer answer;
        // A choice sends its value to the window and Cancel sends the opening one. Style 3 gives
        // look 4, then 11 again; icon size 1 gives 1, then 0. A setting that did not change gets
        // no call, so its list stays empty.
        std::vector<int32_t> icons, looks; // as applied, in order
    };
    const Case cases[] = {
        {"icon size and style",
         Answer({{"iconSize", 1.0}, {"style", 3.0}}, kIdCancel, {"iconSize", "style"}),
         {1, 0},
         {4, 11}},
        {"another style", Answer({{"style", 9.0}}, kIdCancel, {"style"}), {}, {10, 11}},
        {"chosen back", Answer({{"iconSize", 0.0}}, kIdCancel, {"iconSize"}), {}, {}},
        // Chosen but not applied: nothing to put back.
        {"typed only", Answer({{"iconSize", 2.0}}, kIdCancel), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionValues o;
        const OptionValues untouched = o;
        // Icon size 0 and look 11 are what the window has at opening, hence the values Cancel must
        // return to.
        CDlgOpDefNew dialog(o, 200, 0, 11);
        std::vector<int32_t> icons, looks;
        // The two callbacks stand in for the window and must be set before the showing, as the
        // calls come while the dialog is open.
        dialog.display.setIconSize = [&icons](int32_t size) { icons.push_back(size); };
        dialog.display.setLook = [&looks](int32_t look) { looks.push_back(look); };
        host.Queue(DialogKind::OpDefNew, c.answer);
        const int end = host.Show(dialog);
        ASSERT_EQ(end, kIdCancel);
        EXPECT_EQ(icons, c.icons);
        EXPECT_EQ(looks, c.looks);
        EXPECT_FALSE(ApplyOpDefNew(dialog, end, o, Ini()).applied);
        EXPECT_EQ(o.DisplayUnit, untouched.DisplayUnit);
        EXPECT_EQ(o.General.workDirectory, untouched.General.workDirectory);
        EXPECT_FALSE(std::filesystem::exists(Ini()));
    }
}

} // namespace

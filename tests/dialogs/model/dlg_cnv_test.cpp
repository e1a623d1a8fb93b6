// The conversion dialogs' models as a user answers them: the width table
// refuses a width below the one before it and names that field, and
// writes the widths back in pixels; the continuous output dialog's
// enabling rules, its input list buttons, the unit change of its lengths,
// the vertex count that keeps its last valid value, the parameter file
// buttons and the settings a run takes, lengths in pixels.
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_cnv_layer.h"
#include "dialogs/model/dlg_cnv_multi_new.h"
#include "dialogs/model/dlg_file_cnv.h"
#include "platform/ui.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

class CnvDialogs : public ::testing::Test {
protected:
    ScriptedDialogHost host;
    DialogHost* previous = nullptr;
    CnvSettings settings;

    void SetUp() override
    {
        previous = installDialogHost(&host);
        headlessUi().reset();
    }
    void TearDown() override
    {
        (void)installDialogHost(previous);
        headlessUi().reset();
    }
};

} // namespace

// 200 dpi, millimetres: the widths shown are pixels × 25.399999 / 200.
TEST_F(CnvDialogs, WidthTableShownInMillimetresAndWrittenBackInPixels)
{
    settings.dpi = 200;
    settings.LAYERWIDTH = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32};
    CDlgCnvLayer table(settings, 200);
    EXPECT_DOUBLE_EQ(table.widths[0], 0.254);
    EXPECT_DOUBLE_EQ(table.widths[15], 4.064);
    ScriptedDialogHost::Answer answer;
    answer.fields = {{"width1", 0.5}, {"width2", 0.5}, {"colour2", 4.0}};
    host.Queue(DialogKind::CnvLayer, answer);
    ASSERT_EQ(host.Show(table), kIdOk);
    EXPECT_DOUBLE_EQ(settings.LAYERWIDTH[0], 3.937008); // 0.5 mm at 200 dpi
    EXPECT_DOUBLE_EQ(settings.LAYERWIDTH[1], 3.937008);
    EXPECT_EQ(settings.LAYERCOL[1], 4);
    EXPECT_DOUBLE_EQ(settings.LAYERWIDTH[2], 6); // 0.762 mm back to its pixels
}

// Width 5 below width 4 is refused with the range message and the focus
// on width 5; a first width below one pixel, and above 10^6, too.
TEST_F(CnvDialogs, WidthTableRefusesAFallingWidth)
{
    settings.dpi = 200;
    ResetLineWidths(settings, 200);
    const CnvSettings before = settings;
    const struct {
        const char* field;
        double value;
    } cases[] = {{"width5", 0.7}, {"width1", 0.1}, {"width16", 200000.0}};
    for (const auto& c : cases) {
        CDlgCnvLayer table(settings, 200);
        host.Queue(DialogKind::CnvLayer, {{{c.field, c.value}}});
        host.Queue(DialogKind::CnvLayer, {{}, kIdCancel}); // the user gives up
        EXPECT_EQ(host.Show(table), kIdCancel) << c.field;
        EXPECT_EQ(table.focusField, c.field);
        EXPECT_EQ(settings, before) << c.field;
        ASSERT_FALSE(headlessUi().messages().empty());
        EXPECT_EQ(headlessUi().messages().back().text.rfind(u"数値の入力範囲は", 0), 0u);
    }
}

TEST_F(CnvDialogs, ContinuousOutputEnablingRules)
{
    CDlgCnvMultiNew d(settings, 200, 200);
    const auto enabled = [&d](const char* f) { return d.FieldEnabled(f); };
    EXPECT_FALSE(enabled("remove"));
    EXPECT_FALSE(enabled("convert"));
    d.inputs = {u"/a.tif"};
    EXPECT_TRUE(enabled("remove"));
    EXPECT_TRUE(enabled("convert"));

    d.mode = 0;
    EXPECT_FALSE(enabled("smooth"));
    EXPECT_FALSE(enabled("maxWidth"));
    d.mode = 1;
    EXPECT_TRUE(enabled("smooth"));
    EXPECT_TRUE(enabled("maxWidth"));

    for (int32_t split = 0; split < 4; ++split) {
        d.split = split;
        d.mode = 0;
        EXPECT_EQ(enabled("widths"), split == 3);
        EXPECT_EQ(enabled("enableLayer"), split <= 2);
        d.mode = 1;
        EXPECT_FALSE(enabled("widths"));
    }
    EXPECT_FALSE(enabled("polyCutNum"));
    d.polyCut = true;
    EXPECT_TRUE(enabled("polyCutNum"));
    EXPECT_FALSE(enabled("filterWidth"));
    d.filter = true;
    EXPECT_TRUE(enabled("filterHeight"));
}

// Remove without a selection selects the first; with one it removes it
// and selects the first again.
TEST_F(CnvDialogs, InputListButtons)
{
    CDlgCnvMultiNew d(settings, 200, 200);
    std::vector<std::vector<std::u16string>> picks = {{u"/s/a.tif", u"/s/b.tif"}, {u"/s/c.rvk"}};
    d.chooseInputs = [&picks] {
        auto next = picks.front();
        picks.erase(picks.begin());
        return next;
    };
    (void)d.OnButton("add");
    (void)d.OnButton("add");
    EXPECT_EQ(d.inputs, (std::vector<std::u16string>{u"/s/a.tif", u"/s/b.tif", u"/s/c.rvk"}));
    EXPECT_EQ(d.InputCount(), u"3");
    d.selectedInput = -1;
    (void)d.OnButton("remove");
    EXPECT_EQ(d.selectedInput, 0);
    EXPECT_EQ(d.inputs.size(), 3u);
    d.selectedInput = 1;
    (void)d.OnButton("remove");
    EXPECT_EQ(d.inputs, (std::vector<std::u16string>{u"/s/a.tif", u"/s/c.rvk"}));
    EXPECT_EQ(d.selectedInput, 0);
    (void)d.OnButton("remove");
    (void)d.OnButton("remove");
    EXPECT_TRUE(d.inputs.empty());
    EXPECT_EQ(d.selectedInput, -1);

    d.chooseFolder = [](const std::u16string&) { return std::u16string(u"/out"); };
    (void)d.OnButton("browse");
    EXPECT_EQ(d.outputFolder, u"/out/");
}

// The output types are the two this program writes, A2K DXF and R12J
// DXF: a run with the second row takes OUTTYPE 2, without layer names;
// a record of a type not offered starts on the first row.
TEST_F(CnvDialogs, ContinuousOutputOffersA2kAndR12Dxf)
{
    ASSERT_EQ(CDlgCnvMultiNew::kOfferedTypes.size(), 2u);
    EXPECT_EQ(CDlgCnvMultiNew::kOfferedTypes[1].outType, 2);
    EXPECT_EQ(std::u16string(CDlgCnvMultiNew::kOfferedTypes[1].name), u"R12J DXF");
    settings.OUTTYPE = 2;
    EXPECT_EQ(CDlgCnvMultiNew(settings, 200, 400).outType, 1);
    settings.OUTTYPE = 3;
    EXPECT_EQ(CDlgCnvMultiNew(settings, 200, 400).outType, 0);

    settings.OUTTYPE = 0;
    CDlgCnvMultiNew d(settings, 200, 400);
    std::vector<CnvSettings> runs;
    d.inputs = {u"/s/a.tif"};
    d.outputFolder = u"/out/";
    d.convert = [&runs](const auto&, const auto& folder, const CnvSettings& s) {
        runs.push_back(s);
        return std::vector<std::u16string>{folder + u"a.dxf"};
    };
    d.outType = 1;
    d.split = 1;
    d.enableLayer = true;
    EXPECT_FALSE(d.FieldEnabled("enableLayer"));
    EXPECT_TRUE(d.FieldEnabled("dimAnalyze"));
    ScriptedDialogHost::Answer answer;
    answer.fields = {{"outType", 1.0}};
    answer.presses = {"convert"};
    answer.end = kIdCancel;
    host.Queue(DialogKind::CnvMultiNew, answer);
    (void)host.Show(d);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].OUTTYPE, 2);
    EXPECT_EQ(runs[0].ENABLELAYER, 0);
}

// The lengths follow the unit (× or ÷ 25.399999); the settings a run
// takes hold them in pixels at the default resolution, with the raster
// companion off; a vertex count out of range keeps the last valid one.
TEST_F(CnvDialogs, ContinuousOutputSettingsOfARun)
{
    settings.MAXLINEWIDTH = 40; // pixels at 200 dpi: 5.079999 mm
    settings.OUTRASTIMAGE = 1;
    settings.POLYCUTNUM = 50;
    CDlgCnvMultiNew d(settings, 200, 400);
    EXPECT_DOUBLE_EQ(d.maxWidth, 5.08);
    EXPECT_DOUBLE_EQ(settings.LAYERWIDTH[0], 2.362205); // 0.15 mm at the document's 400 dpi

    d.unit = 1;
    (void)d.OnButton("unit");
    EXPECT_DOUBLE_EQ(d.maxWidth, 0.2); // 5.08 / 25.399999

    std::vector<CnvSettings> runs;
    d.inputs = {u"/s/a.tif"};
    d.outputFolder = u"/out/";
    d.convert = [&runs](const auto&, const auto& folder, const CnvSettings& s) {
        runs.push_back(s);
        return std::vector<std::u16string>{folder + u"a.dxf"};
    };
    ScriptedDialogHost::Answer answer;
    answer.fields = {{"mode", 1.0},         {"smooth", 3.0},       {"maxWidth", 0.1},
                     {"polyCut", 1.0},      {"polyCutNum", 1.0},   {"filter", 1.0},
                     {"filterWidth", 0.01}, {"filterHeight", 0.02}};
    answer.presses = {"convert"};
    answer.end = kIdCancel;
    host.Queue(DialogKind::CnvMultiNew, answer);
    (void)host.Show(d);
    ASSERT_EQ(runs.size(), 1u);
    const CnvSettings& s = runs[0];
    EXPECT_EQ(s.CNVMODE, 1);
    EXPECT_EQ(s.CNVSMOOTH, 3);
    EXPECT_DOUBLE_EQ(s.MAXLINEWIDTH, 20);
    EXPECT_DOUBLE_EQ(s.FILLTERWIDTH, 2);
    EXPECT_DOUBLE_EQ(s.FILLTERHEIGHT, 4);
    EXPECT_EQ(s.POLYCUT, 1);
    EXPECT_EQ(s.POLYCUTNUM, 50); // 1 is refused, the last valid count stays
    EXPECT_EQ(s.CNVUNIT, 1);
    EXPECT_EQ(s.OUTRASTIMAGE, 0);
    EXPECT_EQ(s.OUTTYPE, 0);
    EXPECT_EQ(d.written, std::vector<std::u16string>{u"/out/a.dxf"});
    EXPECT_EQ(settings.CNVSMOOTH, 3); // the run's values stay in the program's record
}

// A MAP length outside one pixel to 10^6 pixels keeps the dialog from
// converting and names the field with the range message.
TEST_F(CnvDialogs, ContinuousOutputRefusesALengthOutOfRange)
{
    CDlgCnvMultiNew d(settings, 200, 200);
    d.inputs = {u"/s/a.tif"};
    int runs = 0;
    d.convert = [&runs](const auto&, const auto&, const CnvSettings&) {
        ++runs;
        return std::vector<std::u16string>{};
    };
    ScriptedDialogHost::Answer answer;
    answer.fields = {{"mode", 1.0}, {"smooth", 5.0}, {"maxWidth", 0.05}};
    answer.presses = {"convert"};
    answer.end = kIdCancel;
    host.Queue(DialogKind::CnvMultiNew, answer);
    (void)host.Show(d);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(d.focusField, "maxWidth");
    EXPECT_EQ(d.refusal.rfind(u"数値の入力範囲は", 0), 0u);
}

// Saving writes the dialog's values to the chosen file; loading another
// file shows its values; a file that cannot be read says so and changes
// nothing.
TEST_F(CnvDialogs, ParameterFileButtons)
{
    ScratchFolder folder;
    CDlgCnvMultiNew d(settings, 200, 200);
    std::filesystem::path offered;
    d.chooseParamFile = [&](bool, const std::filesystem::path&) {
        return std::optional<std::filesystem::path>(offered);
    };
    d.split = 2;
    d.polyCut = true;
    d.polyCutNum = 12;
    offered = folder / "mine.cnv";
    (void)d.OnButton("save");
    CnvSettings read;
    ASSERT_TRUE(ReadCnvParamFile(folder / "mine.cnv", read));
    EXPECT_EQ(read.CNVTYPE, 2);
    EXPECT_EQ(read.POLYCUTNUM, 12);
    EXPECT_EQ(d.ParamFileName(), (folder / "mine.cnv").u16string());

    d.split = 0;
    d.polyCutNum = 3;
    offered = folder / "absent.cnv";
    (void)d.OnButton("load");
    EXPECT_EQ(d.split, 0);
    EXPECT_EQ(headlessUi().messages().back().text, u"ファイルを読み込むことができません");
    offered = folder / "mine.cnv";
    (void)d.OnButton("load");
    EXPECT_EQ(d.split, 2);
    EXPECT_EQ(d.polyCutNum, 12);
}

// The old-document conversion dialog: its folders from TmFileConv.ini (the
// fallback without it), the three refusals, and what "変換" hands over:
// the selected files, or the whole tree, with their outputs and the
// report's folder.
TEST_F(CnvDialogs, OldDocumentDialogHandsOverSelectionOrTree)
{
    ScratchFolder folder;
    const std::vector<std::filesystem::path> top = {"/s/a.rvj", "/s/b.rvi"};
    const std::vector<std::filesystem::path> tree = {"/s/a.rvj", "/s/b.rvi", "/s/sub/c.zuz"};
    const auto find = [&](const std::filesystem::path& f, int32_t, bool subfolders) {
        EXPECT_EQ(f, std::filesystem::path("/s/"));
        return subfolders ? tree : top;
    };
    const auto name = [](const std::filesystem::path& s, const std::filesystem::path&,
                         const std::filesystem::path& d,
                         bool same) { return same ? s : std::filesystem::path(d) / s.filename(); };
    EXPECT_TRUE(WriteFileConvFolders(folder / "TmFileConv.ini", {u"/s/", u""}));
    CDlgFileCnv d(folder / "TmFileConv.ini", u"/fallback/", find, name);
    EXPECT_EQ(d.sourceFolder, u"/s/");
    EXPECT_EQ(d.listed, (std::vector<std::u16string>{u"a.rvj", u"b.rvi"}));

    struct Run {
        std::vector<std::filesystem::path> sources, outputs;
        std::filesystem::path report;
    };
    std::vector<Run> runs;
    d.convert = [&runs](const auto& s, const auto& o, const auto& r) { runs.push_back({s, o, r}); };

    (void)d.OnButton("convert"); // no destination
    EXPECT_EQ(headlessUi().messages().back().text, kNoDestinationFolder);
    d.destination = u"/d";
    (void)d.OnButton("convert"); // nothing selected
    EXPECT_EQ(headlessUi().messages().back().text, kNoFileSelected);
    EXPECT_TRUE(runs.empty());

    host.Queue(DialogKind::FileCnv,
               {{{"file.1", 1.0}}, kIdCancel, std::vector<std::string>{"convert"}});
    (void)host.Show(d);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].sources, std::vector<std::filesystem::path>{"/s/b.rvi"});
    EXPECT_EQ(runs[0].outputs, std::vector<std::filesystem::path>{"/d/b.rvi"});
    EXPECT_EQ(runs[0].report, std::filesystem::path("/d/"));

    d.subfolders = true;
    d.sameFolder = true;
    d.destination.clear();
    EXPECT_FALSE(d.FieldEnabled("destination"));
    EXPECT_FALSE(d.FieldEnabled("selectAll"));
    (void)d.OnButton("convert");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].sources, tree);
    EXPECT_EQ(runs[1].outputs, tree);
    EXPECT_EQ(runs[1].report, std::filesystem::path("/s/")); // beside the outputs

    d.sourceFolder.clear();
    (void)d.OnButton("convert");
    EXPECT_EQ(headlessUi().messages().back().text, kNoSourceFolder);
    EXPECT_EQ(runs.size(), 2u);

    std::filesystem::path searched;
    CDlgFileCnv without(
        folder / "absent.ini", u"/fallback/",
        [&searched](const std::filesystem::path& f, int32_t, bool) {
            searched = f;
            return std::vector<std::filesystem::path>{};
        },
        name);
    EXPECT_EQ(searched, std::filesystem::path("/fallback/"));
    EXPECT_EQ(without.sourceFolder, u"/fallback/");
    EXPECT_EQ(without.destination, u"/fallback/");
}

// The parameter dialog writes both keys and the main dialog takes them.
TEST_F(CnvDialogs, OldDocumentDefaultFolders)
{
    ScratchFolder folder;
    const auto ini = folder / "TmFileConv.ini";
    CDlgFileCnvPrm params(ini, u"");
    host.Queue(DialogKind::FileCnvPrm, {{{"sourceFolder", std::u16string(u"/src/")},
                                         {"destination", std::u16string(u"/dst/")}},
                                        kIdCancel,
                                        std::vector<std::string>{"save"}});
    EXPECT_EQ(host.Show(params), kIdOk);
    const FileConvFolders read = ReadFileConvFolders(ini, u"x");
    EXPECT_EQ(read.source, u"/src/");
    EXPECT_EQ(read.destination, u"/dst/");
}

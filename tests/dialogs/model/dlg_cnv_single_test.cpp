// The single-file output dialog's model as a user answers it: only the
// filters this program writes, the enabling rules of the filters and
// checks, what OK leaves in the settings for each filter, the ">" name
// refused, the vertex count from 2, the parameter file buttons byte for
// byte, and the width table edited in millimetres with the unit restored.
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_cnv_layer.h"
#include "dialogs/model/dlg_cnv_single.h"
#include "platform/ui.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CnvSingleDialog : public ::testing::Test {
protected:
    ScriptedDialogHost host;
    DialogHost* previous = nullptr;
    ScratchFolder folder;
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
    CDlgCnvSingle make(int32_t outType = 0)
    {
        return CDlgCnvSingle(settings, folder / "plan", outType, 200, 400, folder / "none.ini");
    }
};

} // namespace

// Rows: the filter (1 A2K DXF, 2 R12J DXF, 3 text), the split, the checks; then which
// option is enabled.
TEST_F(CnvSingleDialog, EnablingRules)
{
    struct Case {
        int32_t filter, split;
        bool vectOnly, outRast, polyCut;
        const char* field;
        bool enabled;
    };
    const Case cases[] = {
        {1, 0, false, false, false, "enableLayer", true},
        {1, 3, false, false, false, "enableLayer", false},
        {3, 0, false, false, false, "enableLayer", false},
        {1, 3, false, false, false, "widths", true},
        {1, 2, false, false, false, "widths", false},
        {1, 0, false, false, false, "outRastImage", true},
        {1, 0, true, false, false, "outRastImage", false},
        {3, 0, false, false, false, "outRastImage", false},
        {1, 0, false, true, false, "vectOnly", false},
        {1, 0, false, false, false, "vectOnly", true},
        {1, 0, false, false, false, "polyCutNum", false},
        {1, 0, false, false, true, "polyCutNum", true},
        {3, 0, false, false, true, "polyCutNum", false},
        {3, 0, false, false, false, "outBlock", false},
        {3, 0, false, false, false, "dimAnalyze", false},
        {1, 0, false, false, false, "dimAnalyze", true},
        // R12J DXF: no layer names, no raster companions; blocks,
        // dimension entities and the vertex limit as in A2K.
        {2, 0, false, false, false, "enableLayer", false},
        {2, 0, false, false, false, "outRastImage", false},
        {2, 0, false, false, false, "outBlock", true},
        {2, 0, false, false, false, "dimAnalyze", true},
        {2, 0, false, false, true, "polyCutNum", true},
    };
    for (const Case& c : cases) {
        CDlgCnvSingle d = make();
        d.filterIndex = c.filter;
        d.split = c.split;
        d.vectOnly = c.vectOnly;
        d.outRastImage = c.outRast;
        d.polyCut = c.polyCut;
        EXPECT_EQ(d.FieldEnabled(c.field), c.enabled)
            << c.field << " filter " << c.filter << " split " << c.split;
    }
}

// Only A2K DXF, R12J DXF and the text list are offered; the starting
// filter follows the output type, the first when that type is not offered.
TEST_F(CnvSingleDialog, OffersOnlyWhatIsWritten)
{
    EXPECT_EQ(make(0).extensions, (std::vector<std::u16string>{u".dxf", u".dxf", u".txt"}));
    EXPECT_EQ(make(2).filterIndex, 2);
    EXPECT_EQ(make(5).filterIndex, 3);
    EXPECT_EQ(make(1).filterIndex, 1); // DWG: not offered
    EXPECT_EQ(make(3).filterIndex, 1);
    EXPECT_EQ(make(0).caption, u"単一ファイル出力");
}

// OK: a name with ">" is refused and nothing changes; otherwise the
// options reach the settings, layer names only with DXF, OUTTYPE by the
// filter; the name gets the filter's extension.
TEST_F(CnvSingleDialog, OkWritesTheOptionsByFilter)
{
    settings.ENABLELAYER = 1; // the check shows it; text cannot carry it
    const CnvSettings before = settings;
    {
        CDlgCnvSingle d = make();
        host.Queue(DialogKind::CnvSingle, {{{"name", u"a>b"}}});
        EXPECT_EQ(host.Show(d), kIdCancel);
        ASSERT_EQ(headlessUi().messages().size(), 1u);
        EXPECT_EQ(headlessUi().messages()[0].text, kBadFileName);
    }
    const struct {
        int32_t filter, split;
        const char* name;
        int32_t enableLayer, outType;
    } cases[] = {{1, 1, "plan.dxf", 1, 0},
                 {1, 3, "plan.dxf", 0, 0},
                 {2, 1, "plan.dxf", 0, 2},
                 {3, 1, "plan.txt", 0, 5}};
    for (const auto& c : cases) {
        settings = before;
        CDlgCnvSingle d = make();
        host.Queue(DialogKind::CnvSingle, {{{"name", (folder / "plan").u16string()},
                                            {"filter", double(c.filter)},
                                            {"split", double(c.split)},
                                            {"unit", 1.0},
                                            {"vectOnly", 1.0}}});
        ASSERT_EQ(host.Show(d), kIdOk) << c.filter;
        EXPECT_EQ(d.chosen, folder / c.name);
        EXPECT_EQ(settings.CNVTYPE, c.split);
        EXPECT_EQ(settings.CNVUNIT, 1);
        EXPECT_EQ(settings.VECTONLY, 1);
        EXPECT_EQ(settings.ENABLELAYER, c.enableLayer) << c.filter << " split " << c.split;
        EXPECT_EQ(settings.OUTTYPE, c.outType);
        EXPECT_DOUBLE_EQ(settings.dpi, 400); // the document's resolution
    }
}

// Each opening resets the width table to the built-in widths at the
// document's resolution; "設定" shows it in millimetres while the unit is
// inch, and the unit is inch again afterwards.
TEST_F(CnvSingleDialog, WidthTableInMillimetresAndTheUnitRestored)
{
    settings.CNVUNIT = 1;
    settings.LAYERWIDTH.fill(100);
    CDlgCnvSingle d = make();
    EXPECT_DOUBLE_EQ(settings.LAYERWIDTH[0], 2.362205); // 0.15 mm at 400 dpi
    host.Queue(DialogKind::CnvLayer, {{}, kIdCancel});
    host.Queue(DialogKind::CnvSingle, {{{"split", 3.0}}, kIdCancel, {"widths"}});
    (void)host.Show(d);
    ASSERT_EQ(host.ShownCount(DialogKind::CnvLayer), 1u);
    const auto loaded = host.Loaded(DialogKind::CnvLayer);
    EXPECT_NEAR(std::get<double>(loaded.at(0).at("width1")), 0.15, 1e-6);
    EXPECT_NEAR(std::get<double>(loaded.at(0).at("width16")), 8.0, 1e-6);
    EXPECT_EQ(settings.CNVUNIT, 1);
}

// Load shows the file's values; saving them again unchanged writes the
// same bytes. Save writes what the dialog shows without changing the
// settings before OK; a file that cannot be read changes nothing.
TEST_F(CnvSingleDialog, ParameterFilesByteForByte)
{
    CnvSettings stored;
    stored.CNVTYPE = 2;
    stored.CNVUNIT = 1;
    stored.VECTONLY = 1;
    stored.POLYCUT = 1;
    stored.POLYCUTNUM = 17;
    stored.OUTBLOCK = 1;
    stored.DIMANALYZE = 1;
    ResetLineWidths(stored, 400); // as the dialog leaves them
    stored.dpi = 400;
    ASSERT_TRUE(WriteCnvParamFile(folder / "in.cnv", stored));

    CDlgCnvSingle d = make();
    std::filesystem::path offered = folder / "in.cnv";
    d.chooseParamFile = [&](bool, const std::filesystem::path&) {
        return std::optional<std::filesystem::path>(offered);
    };
    EXPECT_EQ(d.OnButton("load"), CjxDialog::kKeepOpen);
    EXPECT_EQ(d.split, 2);
    EXPECT_EQ(d.unit, 1);
    EXPECT_TRUE(d.vectOnly && d.polyCut && d.outBlock && d.dimAnalyze);
    EXPECT_EQ(d.polyCutNum, 17);
    EXPECT_EQ(d.ParamFileName(), offered.u16string());

    offered = folder / "out.cnv";
    (void)d.OnButton("save");
    EXPECT_EQ(bytesOf(folder / "out.cnv"), bytesOf(folder / "in.cnv"));

    d.split = 0;
    d.polyCutNum = 3;
    offered = folder / "changed.cnv";
    (void)d.OnButton("save");
    CnvSettings expected = stored;
    expected.CNVTYPE = 0;
    expected.POLYCUTNUM = 3;
    ASSERT_TRUE(WriteCnvParamFile(folder / "expected.cnv", expected));
    EXPECT_EQ(bytesOf(folder / "changed.cnv"), bytesOf(folder / "expected.cnv"));
    EXPECT_EQ(settings.CNVTYPE, 2) << "the settings change only on OK";

    offered = folder / "missing.cnv";
    const CnvSettings kept = settings;
    (void)d.OnButton("load");
    EXPECT_EQ(settings, kept);
    EXPECT_EQ(d.split, 0);
    ASSERT_FALSE(headlessUi().messages().empty());
}

// A file the output would replace is asked about under the dialog's own
// title; No keeps the dialog open and chooses nothing.
TEST_F(CnvSingleDialog, ReplacingAFileIsAskedUnderItsTitle)
{
    std::ofstream(folder / "plan.dxf") << "old";
    CDlgCnvSingle d = make();
    headlessUi().queueAnswer(MessageAnswer::No);
    host.Queue(DialogKind::CnvSingle, {{{"name", (folder / "plan").u16string()}}});
    EXPECT_EQ(host.Show(d), kIdCancel);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].caption, u"単一ファイル出力");
    EXPECT_EQ(headlessUi().messages()[0].text,
              (folder / "plan.dxf").u16string() + u" は既に存在します。\n上書きしますか?");
    EXPECT_TRUE(d.chosen.empty());
}

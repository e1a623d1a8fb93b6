// Dimensions written as DIMENSION entities: a drawing with a dimension of
// every kind and style goes through the whole output and is read back by
// ezdxf (audit clean, every DIMENSION with its "*D" block and its style,
// the value ezdxf measures from the definition points equal to the
// dimension's own), by dxflib, and rendered by LibreCAD beside the
// exploded output of the same drawing.
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "dxf_render.h"
#include "dxf_settings_fixture.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/face_names.h"
#include "entities/group/group.h"
#include "entities/trace/sub_term.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

constexpr double kPi = 3.14159265358979323846;

tagDVT2D Polar(tagDVT2D c, double r, double degrees)
{
    const double a = degrees * kPi / 180;
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

std::string Hex(const std::u16string& text)
{
    std::string out;
    char buf[8];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
        out += buf;
    }
    return out.empty() ? "-" : out;
}

// A dimension of the drawing with what the reading is checked against.
struct Made {
    CKRVDim* dim;
    int kind;              // the DIMENSION kind it must become
    const char16_t* label; // for messages
};

struct Drawing {
    CKRsVtGrp root;
    std::vector<Made> made;

    template <class Kind>
    Kind& Add(std::unique_ptr<Kind> d, int kind, const char16_t* label)
    {
        Kind& ref = *d;
        ref.m_dHeight = 3;
        ref.m_nDecimals = 1;
        ref.layer = 1;
        ref.pen = 2;
        EXPECT_GT(root.AppendEntity(std::move(d), 1), 0);
        made.push_back({&ref, kind, label});
        return ref;
    }

    // A linear dimension from o to o + (30, 5), measured along x, its line
    // 12 above; a run (styles 3 and 4) measured from 10 left of o.
    CKRVDiml& Linear(int style, tagDVT2D o, int term, int kind, const char16_t* label)
    {
        auto d = std::make_unique<CKRVDiml>();
        d->m_nDimStyle = static_cast<uint8_t>(style);
        d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
        d->m_dSpan = 10;
        d->m_dGap = 1;
        d->m_dOverrun = 2;
        d->m_nTerm1 = d->m_nTerm2 = static_cast<uint8_t>(term);
        d->m_dTermSize1 = d->m_dTermSize2 = 3;
        CKRVDiml& ref = Add(std::move(d), kind, label);
        tagDVT2D s[12] = {};
        s[0] = s[2] = o;
        s[1] = {o.x + 30, o.y + 5};
        s[3] = {o.x + 30, o.y};
        s[5] = s[11] = {o.x + 15, o.y + 12};
        if (style == 3 || style == 4)
            ref.m_ptOrigin = {o.x - 10, o.y}; // a run's origin, on its measuring line
        EXPECT_EQ(ref.SetDefiningPoints(&root, s, 1), 1);
        ref.m_pSubEnts.reset();
        return ref;
    }

    template <class Kind>
    Kind& Radial(int style, tagDVT2D c, double r, int term, int kind, const char16_t* label)
    {
        auto d = std::make_unique<Kind>();
        d->m_nDimStyle = static_cast<uint8_t>(style);
        d->m_nTerm1 = static_cast<uint8_t>(term);
        d->m_dTermSize = 3;
        d->m_dLineExt = 6;
        d->m_dGap = 1;
        d->m_dOverrun = 2;
        d->m_ptCentre = c;
        d->m_ptOnCircle = Polar(c, r, 30);
        d->m_ptAnchor = d->m_ptText = Polar(c, r + 8, 30);
        d->m_ptArcExtStart = d->m_ptOnCircle;
        d->m_vLeaderDir = {1, 0};
        return Add(std::move(d), kind, label);
    }

    CKRVDima& Angular(int style, tagDVT2D c, double from, double to, int kind,
                      const char16_t* label)
    {
        auto d = std::make_unique<CKRVDima>();
        d->m_nDimStyle = static_cast<uint8_t>(style);
        d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
        d->m_nTerm1 = d->m_nTerm2 = 1;
        d->m_dGap = 1;
        d->m_dOverrun = 2;
        d->m_dTermSize1 = d->m_dTermSize2 = 3;
        d->m_dLineExt = d->m_dLineExt2 = 4;
        d->m_ptVertex = c;
        d->m_ptArm1 = Polar(c, 10, to);
        d->m_ptArm2 = Polar(c, 10, from);
        d->m_ptArcStart = Polar(c, 20, to);
        d->m_ptArcEnd = Polar(c, 20, from);
        CKRVDima& ref = Add(std::move(d), kind, label);
        EXPECT_EQ(ref.SetDefiningPoints(&root, nullptr, 1), 1);
        return ref;
    }
};

// Every kind and style of the dimension entities, with every terminator.
void Build(Drawing& d)
{
    d.Linear(0, {20, 40}, 1, 0, u"horizontal");
    d.Linear(1, {80, 40}, 1, 0, u"vertical");
    d.Linear(2, {140, 40}, 2, 0, u"free");
    d.Linear(6, {200, 40}, 3, 0, u"oblique");
    d.Linear(7, {260, 40}, 4, 0, u"overall");
    d.Linear(26, {320, 40}, 1, 0, u"coordinate");
    d.Linear(3, {20, 70}, 1, 0, u"run");
    d.Linear(4, {80, 70}, 1, 0, u"run 2");
    d.Linear(5, {140, 70}, 1, 0, u"symmetric");
    d.Linear(18, {200, 70}, 1, 0, u"symmetric 2");
    d.Linear(24, {260, 70}, 1, 0, u"coordinate x");
    d.Linear(25, {320, 70}, 1, 0, u"coordinate y");
    int at = 0;
    for (int style : {10, 11, 12, 19, 23, 14, 21})
        d.Radial<CKRVDimr>(style, {40.0 + 50 * at++, 110}, 10, 1, 4, u"radius");
    at = 0;
    for (int style : {13, 16, 20, 22}) {
        const int term = at == 0 ? 4 : 1;
        d.Radial<CKRVDimd>(style, {40.0 + 60 * at++, 170}, 10, term, 3, u"diameter");
    }
    d.Angular(8, {40, 250}, 10, 70, 2, u"angle");
    d.Angular(9, {120, 250}, 20, 110, 2, u"angle 2");
    d.Angular(15, {200, 250}, 20, 110, 2, u"arc length");
}

// The text mode of a linear dimension with a text offset; leader modes
// lead to the right.
void SetTextMode(CKRVDiml& dim, int mode, tagDVT2D offset)
{
    dim.m_nTextPos = static_cast<uint8_t>(mode);
    dim.m_dExtra2 = offset.x;
    dim.m_dExtra1 = offset.y;
    if (mode == 2 || mode == 3) {
        dim.m_vLeaderDir = {1, 0};
        dim.m_ptText = {dim.m_ptLineMid.x + offset.x, dim.m_ptLineMid.y + offset.y};
    }
    dim.m_pSubEnts.reset();
}

// What ezdxf reads of one output, by the DIMENSION's block name.
struct BlockReading {
    std::vector<std::string> dimension; // the DIMENSION line's fields
    double middleX = 0, middleY = 0;    // group 11
    std::vector<double> textHeights;    // of the block's MTEXTs
    std::vector<std::string> texts;     // their contents, hex
    std::vector<std::string> place;     // DIMPLACE fields of its style
};

std::map<std::string, BlockReading> ByBlock(const OracleReport& report)
{
    std::map<std::string, BlockReading> blocks;
    std::map<std::string, std::vector<std::string>> places;
    for (const auto& p : report.Of("DIMPLACE"))
        places[p[0]] = p;
    for (const auto& d : report.Of("DIMENSION")) {
        blocks[d[3]].dimension = d;
        blocks[d[3]].place = places[d[4]];
    }
    for (const auto& t : report.Of("TEXTMIDDLE")) {
        blocks[t[0]].middleX = std::stod(t[1]);
        blocks[t[0]].middleY = std::stod(t[2]);
    }
    for (const auto& item : report.Of("BLOCKITEM"))
        if (item[1] == "MTEXT" && item.size() >= 5) {
            blocks[item[0]].textHeights.push_back(std::stod(item[3]));
            blocks[item[0]].texts.push_back(item[4]);
        }
    return blocks;
}

std::string BlockOf(size_t i)
{
    return "*D" + std::to_string(i + 1);
}

class DxfDimensions : public DxfDefaultSettings {
protected:
    void SetUp() override
    {
        DxfDefaultSettings::SetUp();
        FontNameList.names = {u"Face0"};
        FontNameList.flags = {1};
    }
    static int Run(DxfExporter& out, CKRsVtGrp& root, const std::filesystem::path& file)
    {
        out.outputFile = std::fopen(file.c_str(), "wt");
        DxfOutputPath = file.u16string();
        return out.WriteDrawing({}, root, 420, 297);
    }
    // `root` written with DIMENSION entities into `file` and read back by
    // ezdxf; not run when the output failed.
    static OracleReport WrittenAndRead(CKRsVtGrp& root, const std::filesystem::path& file)
    {
        DxfExporter out;
        out.settings.DIMANALYZE = 1;
        if (Run(out, root, file) != 1) {
            OracleReport failed;
            failed.detail = "the output failed";
            return failed;
        }
        return ReadDimensions(file);
    }
    // ezdxf's reading of the dimensions (read_dxf_dimensions.py).
    static OracleReport ReadDimensions(const std::filesystem::path& dxf)
    {
        OracleReport report;
        const std::filesystem::path out = dxf.string() + ".dims.txt";
        ProcessResult run =
            runProcess({"/usr/bin/python3", TM_DXF_DIMENSION_SCRIPT, dxf.string(), out.string()});
        if (!run.exitedWith(0)) {
            report.detail = describe(run);
            return report;
        }
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                fields.push_back(line.substr(start, tab - start));
            fields.push_back(line.substr(start));
            if (fields[0] == "AUDIT") {
                report.auditErrors = std::atoi(fields[1].c_str());
                report.auditFixes = std::atoi(fields[2].c_str());
            } else if (fields[0] == "PROBLEM") {
                report.problems.push_back(line);
            }
            report.lines.push_back(std::move(fields));
        }
        report.ran = report.auditErrors >= 0;
        return report;
    }
};

// Every dimension becomes a DIMENSION of its kind naming its own block,
// "*D1" on in drawing order, holding its drawing; its style is listed; the
// value ezdxf measures from the definition points and group 42 are the
// dimension's own; ezdxf's audit finds nothing and dxflib reads the same
// dimensions.
TEST_F(DxfDimensions, EveryKindReadsBackWithBlockStyleAndValue)
{
    ScratchFolder folder;
    Drawing drawing;
    Build(drawing);
    DxfExporter out;
    out.settings.DIMANALYZE = 1;
    out.settings.CNVTYPE = 1; // layers by number
    const auto file = folder / "dims.dxf";
    ASSERT_EQ(Run(out, drawing.root, file), 1);

    const OracleReport ezdxf = ReadDimensions(file);
    ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
    EXPECT_EQ(ezdxf.auditErrors, 0);
    for (const auto& p : ezdxf.problems)
        ADD_FAILURE() << p;
    const auto dims = ezdxf.Of("DIMENSION");
    ASSERT_EQ(dims.size(), drawing.made.size());
    std::set<std::string> styles;
    for (const auto& s : ezdxf.Of("DIMSTYLE"))
        styles.insert(s[0]);
    for (size_t i = 0; i < dims.size(); ++i) {
        const Made& m = drawing.made[i];
        const auto& f = dims[i];
        const std::string what =
            "#" + std::to_string(i) + " style " + std::to_string(m.dim->m_nDimStyle);
        SCOPED_TRACE(what);
        ASSERT_EQ(f.size(), 11u);
        EXPECT_EQ(f[0], "1"); // the dimension's layer by number (split by layer)
        if (m.kind == 0)
            EXPECT_TRUE(f[1] == "0" || f[1] == "1");
        else
            EXPECT_EQ(f[1], std::to_string(m.kind));
        EXPECT_EQ(f[3], "*D" + std::to_string(i + 1));
        EXPECT_EQ(f[8], "1") << "block";
        EXPECT_GT(std::atoi(f[9].c_str()), 0) << "block contents";
        EXPECT_EQ(f[10], "1") << "style " << f[4];
        EXPECT_TRUE(styles.count(f[4]));
        const double value = m.dim->GetMeasuredValue(0);
        EXPECT_NEAR(std::stod(f[5]), value, 1e-9);
        // Coordinates, chamfers and arc lengths are no distance or angle
        // of the points a DIMENSION has.
        static const std::set<int> unmeasured = {14, 15, 21, 24, 25, 26};
        if (!unmeasured.count(m.dim->m_nDimStyle))
            EXPECT_NEAR(std::stod(f[6]), value, 1e-6);
        if (m.dim->m_nDimStyle == 15) {
            // An arc length runs counter-clockwise (sheet) from arm 1 at
            // 110° to arm 2 at 20°: three quarters of a circle of radius
            // 10, and the DIMENSION spans those 270°.
            EXPECT_NEAR(std::stod(f[5]), 10 * 3 * kPi / 2, 1e-9);
            EXPECT_NEAR(std::stod(f[6]), 270, 1e-9);
        }
    }

    // dxflib: the same dimensions in the same order.
    const OracleReport dl = ReadWithDxflib(file);
    ASSERT_TRUE(dl.ran);
    std::vector<std::string> kinds;
    for (const auto& l : dl.Of("ENTITY"))
        if (l.size() > 5 && l[0] == "MODEL" && l[1] == "DIMENSION")
            kinds.push_back(l[5]);
    const std::map<int, std::set<std::string>> expected = {
        {0, {"LINEAR", "ALIGNED"}}, {3, {"DIAMETRIC"}}, {4, {"RADIAL"}}, {2, {"ANGULAR2L"}}};
    ASSERT_EQ(kinds.size(), drawing.made.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_TRUE(expected.at(drawing.made[i].kind).count(kinds[i])) << i << " " << kinds[i];
}

// The style and the override of one dimension: a dimension that shows only
// its value gets no override, a radius "<>" for "R" and its value, a text
// with a prefix and a "±" tolerance the prefix with "<>" and the tolerance
// in its style; dimensions of one look share one "DIMSTYEX" style,
// numbered from 1; a filled dot is an insert of "_DOTSMALL" whose scale
// makes its outer radius (1/6 in the block) the terminator's radius. In
// inch output the measurement and the style's lengths are inches, like the
// points, and DIMLFAC shows millimetres again.
TEST_F(DxfDimensions, OverridesStylesAndDots)
{
    ScratchFolder folder;
    Drawing d;
    d.Linear(0, {20, 40}, 1, 0, u"plain");
    d.Linear(0, {80, 40}, 1, 0, u"same look");
    CKRVDiml& toleranced = d.Linear(0, {140, 40}, 1, 0, u"toleranced");
    CKRVDimr& radius = d.Radial<CKRVDimr>(10, {40, 120}, 10, 1, 4, u"radius");
    radius.m_bDimFlags |= kDimMarkSymbol; // "R10.0", as the program shows radii
    CKRVDiml& dotted = d.Linear(0, {200, 40}, 4, 0, u"dotted");
    // The text a user typed around the value, re-laid out.
    const std::u16string value = toleranced.FormatValueText();
    ASSERT_FALSE(value.empty());
    toleranced.m_strText = u"2×" + value + u" ±0.1";
    toleranced.ClearSel();
    toleranced.m_pSubEnts.reset();
    DxfExporter out;
    out.settings.DIMANALYZE = 1;
    out.settings.CNVUNIT = 1; // inches: the dot's scale follows the unit
    const auto file = folder / "looks.dxf";
    ASSERT_EQ(Run(out, d.root, file), 1);
    const OracleReport ezdxf = ReadDimensions(file);
    ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
    EXPECT_EQ(ezdxf.auditErrors, 0);
    const auto dims = ezdxf.Of("DIMENSION");
    ASSERT_EQ(dims.size(), 5u);
    // In inches the header's DIMLFAC is not the dimensions' own, and their
    // one decimal not the header's: a reader formatting "<>" by the header
    // would show another value, so each value is written as the drawing
    // shows it. So is a radius's, R and all: readers do not agree on the R
    // that "<>" gets.
    auto shownText = [&](size_t i) {
        std::u16string text;
        (void)d.made[i].dim->BuildDisplayText(&d.root, &text);
        return text;
    };
    EXPECT_EQ(dims[0][7], Hex(shownText(0)));
    EXPECT_EQ(dims[1][7], Hex(shownText(1)));
    EXPECT_EQ(dims[2][7], Hex(u"2×" + value));
    EXPECT_EQ(dims[3][7], Hex(shownText(3)));
    // Drawn anew by ezdxf from their definitions and styles, they show the
    // drawing's texts (the tolerance, which ezdxf stacks, aside).
    const auto regen = ezdxf.Of("REGEN");
    ASSERT_EQ(regen.size(), 5u);
    for (size_t i : {0u, 1u, 3u})
        EXPECT_EQ(regen[i][0], Hex(shownText(i))) << i;
    EXPECT_EQ(dims[0][4], "DIMSTYEX_1");
    EXPECT_EQ(dims[1][4], "DIMSTYEX_1");
    EXPECT_NE(dims[2][4], "DIMSTYEX_1");
    std::map<std::string, std::vector<std::string>> styles;
    for (const auto& s : ezdxf.Of("DIMSTYLE"))
        styles[s[0]] = s;
    const auto& tol = styles[dims[2][4]];
    ASSERT_EQ(tol.size(), 15u);
    EXPECT_EQ(tol[1], "1");
    EXPECT_NEAR(std::stod(tol[2]), 0.1, 1e-12);
    EXPECT_NEAR(std::stod(tol[3]), 0.1, 1e-12);
    const auto& plain = styles["DIMSTYEX_1"];
    ASSERT_EQ(plain.size(), 15u);
    EXPECT_EQ(plain[1], "0");
    EXPECT_EQ(plain[4], "_OPEN30");
    EXPECT_EQ(plain[5], "_OPEN30");
    EXPECT_EQ(plain[7], "1");
    EXPECT_EQ(plain[8], "0"); // both extension lines shown
    EXPECT_EQ(plain[9], "0");
    // Inch output: lengths in inches, values shown in millimetres.
    EXPECT_NEAR(std::stod(plain[10]), 3 / 25.4, 1e-12);
    EXPECT_NEAR(std::stod(plain[11]), 3 * 0.896 / 25.4, 1e-12);
    EXPECT_NEAR(std::stod(plain[14]), 25.4, 1e-9);
    for (size_t i = 0; i < dims.size(); ++i) {
        const double shown = d.made[i].dim->GetMeasuredValue(0);
        EXPECT_NEAR(std::stod(dims[i][5]), shown / 25.4, 1e-9) << i;
        EXPECT_NEAR(std::stod(dims[i][6]), shown / 25.4, 1e-9) << i;
    }
    EXPECT_EQ(styles[dims[4][4]][4], "_DOTSMALL");

    // The dots of the dotted dimension, from its own pieces.
    std::vector<double> radii;
    for (int i = 0; i < dotted.m_pSubEnts->Count(); ++i)
        if (const auto* t = dynamic_cast<const CKMxSubTerm*>(dotted.m_pSubEnts->At(i)))
            if (t->kind == 4)
                radii.push_back(t->radius);
    ASSERT_EQ(radii.size(), 2u);
    std::vector<double> scales;
    for (const auto& item : ezdxf.Of("BLOCKITEM"))
        if (item[0] == dims[4][3] && item[1] == "INSERT") {
            EXPECT_EQ(item[3], "_DOTSMALL");
            scales.push_back(std::stod(item[4]));
        }
    ASSERT_EQ(scales.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(scales[i] / 6, radii[i] / 25.4, 1e-9);
}

// A reader regenerating "<>" formats the value by the style, so the
// style's zero suppression is the dimension's own: a dimension that keeps
// its trailing zeros ("30.000") gets DIMZIN 0 even where the standard
// style of the settings drops them, and one that drops them gets 8. The
// header says what the settings' dimensions show (the zeros kept unless
// they are set to go).
TEST_F(DxfDimensions, ZeroSuppressionIsTheDimensionsOwn)
{
    for (const int keepZeros : {0, 1}) {
        SCOPED_TRACE(keepZeros);
        Options().DimText.keepZeros = keepZeros;
        Options().DimComm.decimals = 3;
        ScratchFolder folder;
        Drawing d;
        CKRVDiml& kept = d.Linear(0, {20, 40}, 1, 0, u"zeros kept");
        CKRVDiml& omitted = d.Linear(0, {80, 40}, 1, 0, u"zeros omitted");
        kept.m_bDimFlags &= static_cast<uint8_t>(~kDimZeroOmit);
        omitted.m_bDimFlags |= kDimZeroOmit;
        for (CKRVDiml* dim : {&kept, &omitted}) {
            dim->m_nDecimals = 3;
            dim->m_nDigitGroup = Options().DimText.digitGroup;
            dim->m_strText.clear();
        }
        ASSERT_EQ(kept.FormatValueText(), u"30.000");
        ASSERT_EQ(omitted.FormatValueText(), u"30");
        DxfExporter out;
        out.settings.DIMANALYZE = 1;
        const auto file = folder / "zeros.dxf";
        ASSERT_EQ(Run(out, d.root, file), 1);
        const OracleReport ezdxf = ReadDimensions(file);
        ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
        const auto dims = ezdxf.Of("DIMENSION");
        ASSERT_EQ(dims.size(), 2u);
        std::map<std::string, std::vector<std::string>> styles;
        for (const auto& st : ezdxf.Of("DIMSTYLE"))
            styles[st[0]] = st;
        ASSERT_EQ(styles[dims[0][4]].size(), 15u);
        ASSERT_EQ(styles[dims[1][4]].size(), 15u);
        EXPECT_EQ(styles[dims[0][4]][13], "0");
        EXPECT_EQ(styles[dims[1][4]][13], "8");
        // The one formatted as the header says keeps "<>" (no override);
        // the other is written as the drawing shows it, for the readers
        // that format "<>" by the header alone.
        EXPECT_EQ(dims[0][7], keepZeros ? "-" : Hex(u"30.000"));
        EXPECT_EQ(dims[1][7], keepZeros ? Hex(u"30") : "-");
        // Drawn anew by ezdxf, each shows the drawing's own text.
        const auto regen = ezdxf.Of("REGEN");
        ASSERT_EQ(regen.size(), 2u);
        EXPECT_EQ(regen[0][0], Hex(u"30.000"));
        EXPECT_EQ(regen[1][0], Hex(u"30"));
    }
}

// A text on a leader or at a place of its own is laid out in the block at
// the cap height the reader draws a text of the dimension's height with
// (0.896 of it), except in "メイリオ"; other texts at their height. The
// block is laid out with whole-size decimals; the document's dimensions,
// and its decimal ratio, are as they were after the output.
TEST_F(DxfDimensions, PlacedTextsTakeTheCapHeightAndTheDocumentStaysAsItWas)
{
    FontNameList.names = {u"Face0", u"\u30E1\u30A4\u30EA\u30AA"};
    FontNameList.flags = {1, 1};
    const uint32_t ratioWord = (Options().RatioWord & ~0xFFu) | 70u;
    Options().RatioWord = ratioWord;
    struct Case {
        int mode;
        int font;
        double height; // of the block's text, for a dimension text of 3
    };
    const Case cases[] = {
        {0, 0, 3}, {1, 0, 3}, {2, 0, 3 * 0.896}, {2, 1, 3}, {4, 0, 3 * 0.896}, {5, 1, 3},
    };
    Drawing d;
    for (size_t i = 0; i < std::size(cases); ++i) {
        CKRVDiml& dim = d.Linear(0, {20.0 + 60 * double(i), 40}, 1, 0, u"placed");
        dim.m_nFontIndex = cases[i].font;
        SetTextMode(dim, cases[i].mode, {3, -4});
    }
    struct Kept {
        CMxFont font;
        std::u16string text;
        std::string scale;
        std::vector<tagDVT2D> box;
        int pieces = 0;
    };
    std::vector<Kept> before;
    for (const Made& m : d.made) {
        m.dim->GetExtent(nullptr, &d.root);
        before.push_back({*m.dim,
                          m.dim->m_strText,
                          m.dim->m_szScale,
                          {std::begin(m.dim->m_ptTextBox), std::end(m.dim->m_ptTextBox)},
                          m.dim->m_pSubEnts->Count()});
    }

    ScratchFolder folder;
    const OracleReport ezdxf = WrittenAndRead(d.root, folder / "placed.dxf");
    ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
    EXPECT_EQ(ezdxf.auditErrors, 0);
    auto blocks = ByBlock(ezdxf);
    std::map<std::string, std::vector<std::string>> styles;
    for (const auto& s : ezdxf.Of("DIMSTYLE"))
        styles[s[0]] = s;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("mode " + std::to_string(cases[i].mode) + " font " +
                     std::to_string(cases[i].font));
        const BlockReading& b = blocks[BlockOf(i)];
        ASSERT_EQ(b.textHeights.size(), 1u);
        EXPECT_NEAR(b.textHeights[0], cases[i].height, 1e-9);
        // The style gives the document's text height as its cap height,
        // whatever the block's layout took.
        const auto& style = styles[b.dimension[4]];
        ASSERT_EQ(style.size(), 15u);
        EXPECT_NEAR(std::stod(style[11]), 3 * 0.896, 1e-12);

        const CKRVDim& dim = *d.made[i].dim;
        const Kept& k = before[i];
        EXPECT_EQ(dim.m_dHeight, k.font.m_dHeight);
        EXPECT_EQ(dim.m_dWidth, k.font.m_dWidth);
        EXPECT_EQ(dim.m_dYInc, k.font.m_dYInc);
        EXPECT_EQ(dim.m_nAnchor, k.font.m_nAnchor);
        EXPECT_EQ(Hex(dim.m_strText), Hex(k.text));
        EXPECT_EQ(std::string(dim.m_szScale), k.scale);
        ASSERT_TRUE(dim.m_pSubEnts);
        EXPECT_EQ(dim.m_pSubEnts->Count(), k.pieces);
        for (int c = 0; c < 4; ++c) {
            EXPECT_DOUBLE_EQ(dim.m_ptTextBox[c].x, k.box[size_t(c)].x) << c;
            EXPECT_DOUBLE_EQ(dim.m_ptTextBox[c].y, k.box[size_t(c)].y) << c;
        }
    }
    EXPECT_EQ(Options().RatioWord, ratioWord);
}

// The DIMENSION's text middle point (group 11), worked by hand for a
// horizontal dimension from (20, 40) to (50, 45) with its line through
// y = 50, its span of 10 from the first point (sheet millimetres, y down;
// the file's y is 297 − y): at the box
// centre where the dimension places its text, else at its anchor (an end
// of the line, or the line's middle for a leader) plus the text offset
// (3, −4); a radius's automatic text beside its line, half the text
// height and 1 mm off it.
TEST_F(DxfDimensions, TextMiddlePointsStandWhereTheTextIsAnchored)
{
    struct Case {
        int mode;
        double x, y; // sheet; NAN: the box centre
    };
    const Case cases[] = {
        {0, NAN, NAN}, {1, NAN, NAN}, {4, 53, 46}, {5, 23, 46}, {2, 38, 46},
    };
    Drawing d;
    for (const Case& c : cases) {
        CKRVDiml& dim = d.Linear(0, {20, 40}, 1, 0, u"placed");
        ASSERT_NEAR(dim.m_ptLine1.x, 20, 1e-9);
        ASSERT_NEAR(dim.m_ptLine2.x, 50, 1e-9);
        ASSERT_NEAR(dim.m_ptLine2.y, 50, 1e-9);
        SetTextMode(dim, c.mode, {3, -4});
    }
    // Radius 10 about (40, 110), its circle point at 30°: the line's
    // middle (44.330127, 112.5) moved by 2.5 along (−sin 30°, cos 30°).
    d.Radial<CKRVDimr>(10, {40, 110}, 10, 1, 4, u"radius");

    ScratchFolder folder;
    const OracleReport ezdxf = WrittenAndRead(d.root, folder / "middles.dxf");
    ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
    EXPECT_EQ(ezdxf.auditErrors, 0);
    auto blocks = ByBlock(ezdxf);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("mode " + std::to_string(cases[i].mode));
        const BlockReading& b = blocks[BlockOf(i)];
        double x = cases[i].x, y = cases[i].y;
        if (std::isnan(x)) {
            const tagDVT2D* t = d.made[i].dim->m_ptTextBox;
            x = (t[0].x + t[2].x) / 2;
            y = (t[0].y + t[2].y) / 2;
        }
        EXPECT_NEAR(b.middleX, x, 1e-9);
        EXPECT_NEAR(b.middleY, 297 - y, 1e-9);
        EXPECT_EQ(b.dimension[2], cases[i].mode ? "160" : "32") << "flags";
    }
    const BlockReading& radius = blocks[BlockOf(std::size(cases))];
    EXPECT_NEAR(radius.middleX, 40 + 2.5 * std::sqrt(3.0) - 1.25, 1e-9);
    EXPECT_NEAR(radius.middleY, 297 - (112.5 + 1.25 * std::sqrt(3.0)), 1e-9);
}

// How a radius or diameter style tells a reader to place its text
// (DIMTIH, DIMTOH, DIMTOFL, DIMATFIT, DIMUPT, DIMTMOVE, DIMCEN), for
// texts inside and outside the circle, leaders of each shape and an arc
// extension; the standard style has 0, 0, 0, 3, 0, 0.
TEST_F(DxfDimensions, RadialStylesPlaceTheirTextsLikeTheDimension)
{
    struct Case {
        const char* what;
        bool diameter;
        int kind, mode;
        tagDVT2D text;    // P3 (and the anchor P2), from the circle point E
        bool arc;         // an arc extension beyond the circle point
        const char* want; // tih toh tofl atfit upt tmove
    };
    // E lies at 30° on a circle of radius 10: halfway back to the centre
    // is E − (5 cos 30°, 5 sin 30°), 8 further out E + (4√3, 4).
    const double r3 = std::sqrt(3.0);
    const tagDVT2D inside{-2.5 * r3, -2.5}, outside{4 * r3, 4};
    const Case cases[] = {
        {"radius, text inside", false, 10, 0, inside, false, "0 1 1 3 1 0"},
        {"radius, text inside, arc", false, 10, 0, inside, true, "0 0 1 3 1 0"},
        {"radius, text outside", false, 10, 0, outside, false, "0 0 1 3 1 0"},
        {"radius, leader outside", false, 10, 2, outside, false, "0 1 1 3 1 0"},
        {"diameter, text inside", true, 13, 0, inside, false, "0 0 1 2 0 0"},
        {"diameter, free text", true, 13, 1, outside, false, "0 0 1 2 1 2"},
        {"diameter leader, bent short", true, 16, 0, {0, -5}, false, "1 0 1 3 1 0"},
        {"diameter leader, straight", true, 16, 0, outside, false, "0 1 0 3 1 0"},
        {"radius leader, bent short", false, 19, 0, {0, -5}, false, "1 0 0 3 1 0"},
        {"radius leader, on the radius", false, 19, 0, inside, false, "1 0 0 3 1 1"},
        {"diameter leader, bent long", true, 22, 0, {0, -15}, false, "0 0 0 3 1 0"},
        {"radius leader 23", false, 23, 0, outside, false, "0 0 0 3 1 0"},
    };
    Drawing d;
    int at = 0;
    for (const Case& c : cases) {
        const tagDVT2D centre{40.0 + 50 * (at % 7), 60.0 + 60 * (at / 7)};
        ++at;
        CKRVDim* dim;
        if (c.diameter)
            dim = &d.Radial<CKRVDimd>(c.kind, centre, 10, 1, 3, u"diameter");
        else
            dim = &d.Radial<CKRVDimr>(c.kind, centre, 10, 1, 4, u"radius");
        auto place = [&](auto& r) {
            r.m_ptText = r.m_ptAnchor = {r.m_ptOnCircle.x + c.text.x, r.m_ptOnCircle.y + c.text.y};
            // The measured arc ends at the circle point unless it has an
            // extension to a point beyond it.
            r.m_ptArcExtStart = c.arc ? Polar(centre, 10, 90) : r.m_ptOnCircle;
            if (!c.arc)
                r.m_dGap = r.m_dOverrun = 0;
        };
        if (c.diameter)
            place(static_cast<CKRVDimd&>(*dim));
        else
            place(static_cast<CKRVDimr&>(*dim));
        dim->m_nTextPos = static_cast<uint8_t>(c.mode);
        if (c.mode == 1)
            dim->m_dExtra2 = 2;
    }

    ScratchFolder folder;
    const OracleReport ezdxf = WrittenAndRead(d.root, folder / "radial.dxf");
    ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
    EXPECT_EQ(ezdxf.auditErrors, 0);
    auto blocks = ByBlock(ezdxf);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto& p = blocks[BlockOf(i)].place;
        ASSERT_EQ(p.size(), 8u);
        const std::string got =
            p[1] + " " + p[2] + " " + p[3] + " " + p[4] + " " + p[5] + " " + p[6];
        EXPECT_EQ(got, cases[i].want);
        if (cases[i].diameter)
            EXPECT_EQ(std::stod(p[7]), 0.0) << "no centre mark";
    }
}

// In R12 a dimension stays a DIMENSION: its own "*D" block, its style and
// its definition points, as R12 readers know them. ezdxf finds the same
// dimensions in the R12 file as in the R2000 one of the same drawing
// (kind, block, style, the value measured from the points, the override,
// the block's contents item for item with TEXT where R2000 has MTEXT, at
// the same heights showing the same characters), and dxflib reads every
// one of them.
TEST_F(DxfDimensions, R12KeepsEveryDimensionAsTheR2000OutputHasIt)
{
    ScratchFolder folder;
    OracleReport read[2];
    for (int r12 = 0; r12 < 2; ++r12) {
        Drawing drawing;
        Build(drawing);
        DxfExporter out;
        out.settings.DIMANALYZE = 1;
        out.settings.OUTTYPE = r12 ? 2 : 0;
        const auto file = folder / (r12 ? "r12.dxf" : "r2000.dxf");
        ASSERT_EQ(Run(out, drawing.root, file), 1);
        read[r12] = ReadDimensions(file);
        ASSERT_TRUE(read[r12].ran) << read[r12].detail;
        if (r12) {
            const OracleReport dxflib = ReadWithDxflib(file);
            int dimensions = 0;
            for (const auto& e : dxflib.Of("ENTITY"))
                dimensions += e[0] == "MODEL" && e[1] == "DIMENSION";
            EXPECT_EQ(dimensions, int(drawing.made.size()));
            const OracleReport plain = ReadWithEzdxf(file);
            ASSERT_FALSE(plain.Of("VERSION").empty());
            EXPECT_EQ(plain.Of("VERSION")[0][0], "AC1009");
        }
    }
    EXPECT_EQ(read[1].auditErrors, 0);
    for (const auto& p : read[1].problems)
        ADD_FAILURE() << p;
    const auto dims = read[0].Of("DIMENSION"), dims12 = read[1].Of("DIMENSION");
    ASSERT_EQ(dims.size(), dims12.size());
    for (size_t i = 0; i < dims.size(); ++i) {
        SCOPED_TRACE("#" + std::to_string(i));
        // All but the flags and group 42, which R12 has not.
        for (size_t f : {0, 1, 3, 4, 7, 8, 9, 10})
            EXPECT_EQ(dims[i][f], dims12[i][f]) << "field " << f;
        EXPECT_NEAR(std::stod(dims[i][6]), std::stod(dims12[i][6]), 1e-9);
    }
    const auto items = read[0].Of("BLOCKITEM"), items12 = read[1].Of("BLOCKITEM");
    ASSERT_EQ(items.size(), items12.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("block item #" + std::to_string(i));
        EXPECT_EQ(items[i][0], items12[i][0]);
        if (items[i][1] == "MTEXT") {
            ASSERT_EQ(items12[i][1], "TEXT");
            EXPECT_EQ(items[i][3], items12[i][3]) << "height";
            ASSERT_EQ(items[i].size(), 6u);
            EXPECT_EQ(items[i][5], items12[i][4]) << "what the text shows";
        } else {
            EXPECT_EQ(items[i], items12[i]);
        }
    }
    // What ezdxf draws of the R12 dimensions anew reads as the R2000 ones.
    EXPECT_EQ(read[0].Of("REGEN").size(), read[1].Of("REGEN").size());
}

// An angle's free text standing on its dimension arc is where the arc
// puts it (DIMTMOVE 0); anywhere else it moves on its own (2).
TEST_F(DxfDimensions, AnAngleFreeTextOnItsArcStaysWithTheArc)
{
    Drawing d;
    for (double off : {0.0, 5.0}) {
        CKRVDima& a = d.Angular(8, {40.0 + 16 * off, 150}, 10, 70, 2, u"angle");
        a.m_nTextPos = 1;
        // Along the arc's middle radius: off the arc by `off`.
        const tagDVT2D u{(a.m_ptArcMid.x - a.m_ptVertex.x) / 20,
                         (a.m_ptArcMid.y - a.m_ptVertex.y) / 20};
        ASSERT_NEAR(std::hypot(u.x, u.y), 1, 1e-9);
        a.m_dExtra2 = u.x * off;
        a.m_dExtra1 = u.y * off;
    }
    ScratchFolder folder;
    const OracleReport ezdxf = WrittenAndRead(d.root, folder / "angles.dxf");
    ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
    auto blocks = ByBlock(ezdxf);
    ASSERT_EQ(blocks[BlockOf(0)].place.size(), 8u);
    ASSERT_EQ(blocks[BlockOf(1)].place.size(), 8u);
    EXPECT_EQ(blocks[BlockOf(0)].place[6], "0");
    EXPECT_EQ(blocks[BlockOf(1)].place[6], "2");
}

// A dimension drawn at a scale shows in its block the value the document
// shows (a length of 30 at "0.5" reads 60.0), with DIMLFAC 2; the scale
// expression the user typed is kept.
TEST_F(DxfDimensions, AScaledDimensionShowsTheDocumentsValue)
{
    Drawing d;
    CKRVDiml& dim = d.Linear(0, {20, 40}, 1, 0, u"scaled");
    std::strcpy(dim.m_szScale, "0.5");
    dim.m_strText.clear();
    dim.m_pSubEnts.reset();
    ScratchFolder folder;
    const OracleReport ezdxf = WrittenAndRead(d.root, folder / "scaled.dxf");
    ASSERT_TRUE(ezdxf.ran) << ezdxf.detail;
    auto blocks = ByBlock(ezdxf);
    const BlockReading& b = blocks[BlockOf(0)];
    ASSERT_EQ(b.texts.size(), 1u);
    EXPECT_NE(b.texts[0].find(Hex(u"60")), std::string::npos) << b.texts[0];
    EXPECT_EQ(b.texts[0].find(Hex(u"15")), std::string::npos) << b.texts[0];
    std::map<std::string, std::vector<std::string>> styles;
    for (const auto& s : ezdxf.Of("DIMSTYLE"))
        styles[s[0]] = s;
    ASSERT_EQ(styles[b.dimension[4]].size(), 15u);
    EXPECT_NEAR(std::stod(styles[b.dimension[4]][14]), 2, 1e-12);
    EXPECT_STREQ(dim.m_szScale, "0.5");
}

// LibreCAD draws linear DIMENSION entities where the exploded output puts
// its lines: both files printed on one A3 sheet at scale 1 and rasterised
// at 100 dpi, the exploded strokes lie within 0.5 mm of LibreCAD's ink,
// and most of LibreCAD's ink lies on them (the rest is its own text, in
// its own font, which the exploded form leaves out here). LibreCAD draws
// a DIMENSION from its points and style, not from its block, and lays
// radius, diameter and angle dimensions out by its own rules, so only
// the linear kinds can be held to the same strokes.
TEST_F(DxfDimensions, LibreCadDrawsThemLikeTheExplodedForm)
{
    ScratchFolder folder;
    std::string why;
    const std::vector<std::string> environment = HeadlessLibreCad(folder.path(), why);
    if (environment.empty())
        GTEST_SKIP() << "librecad cannot start headless: " << why;

    Page pages[2];
    for (int analyze = 0; analyze < 2; ++analyze) {
        Drawing drawing;
        // Within the page LibreCAD prints (A4 upright, whatever it is
        // asked): the drawing's top left part.
        drawing.Linear(0, {20, 40}, 1, 0, u"horizontal");
        drawing.Linear(1, {70, 40}, 1, 0, u"vertical");
        drawing.Linear(2, {120, 40}, 1, 0, u"free");
        drawing.Linear(6, {20, 100}, 1, 0, u"oblique");
        // Whole values ("30"): LibreCAD's texts, which the exploded form
        // leaves out, stay short.
        for (const Made& m : drawing.made) {
            m.dim->m_nDecimals = 0;
            m.dim->m_strText.clear();
        }
        if (!analyze) {
            // The exploded form without its texts: LibreCAD reads their
            // font groups as text, and draws a DIMENSION's text in its own
            // font. The pieces are laid out with the text in place.
            for (const Made& m : drawing.made) {
                m.dim->GetExtent(nullptr, &drawing.root);
                m.dim->m_dHeight = 0;
            }
        }
        DxfExporter out;
        out.settings.DIMANALYZE = analyze;
        const std::string stem = analyze ? "entities" : "exploded";
        const auto dxf = folder / (stem + ".dxf");
        ASSERT_EQ(Run(out, drawing.root, dxf), 1);
        PrintedByLibreCad(environment, dxf, stem, pages[analyze]);
        if (HasFatalFailure())
            return;
    }
    const InkComparison ink = CompareInk(pages, 2);
    const auto& inked = ink.inked;
    const auto& unmatched = ink.unmatched;
    // Four dimensions of some 200 pixels of strokes each.
    EXPECT_GT(inked[0], 600);
    EXPECT_GT(inked[1], 600);
    EXPECT_LT(unmatched[0], 0.02) << "exploded strokes LibreCAD does not draw";
    // Its value texts are about a quarter of LibreCAD's ink; a dimension
    // drawn elsewhere or not at all leaves far more unmatched.
    EXPECT_LT(unmatched[1], 0.35) << "ink LibreCAD draws beyond the strokes and texts";
}

} // namespace

// Dimensions written as DIMENSION entities: a drawing with a dimension of
// every kind and style goes through the whole output and is read back by
// ezdxf (audit clean, every DIMENSION with its "*D" block and its style,
// the value ezdxf measures from the definition points equal to the
// dimension's own), by dxflib, and rendered by LibreCAD beside the
// exploded output of the same drawing.
#include <gtest/gtest.h>

#include "dxf_oracles.h"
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

class DxfDimensions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        setSettingsFolder(settings_.path()); // no FontName.Lst: the default maps
        FontNameList.names = {u"Face0"};
        FontNameList.flags = {1};
    }
    void TearDown() override
    {
        setSettingsFolder({});
        ResetOptionValues();
    }
    static int Run(DxfExporter& out, CKRsVtGrp& root, const std::filesystem::path& file)
    {
        out.outputFile = std::fopen(file.c_str(), "wt");
        DxfOutputPath = file.u16string();
        return out.WriteDrawing({}, root, 420, 297);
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
    ScratchFolder settings_;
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
    d.Radial<CKRVDimr>(10, {40, 120}, 10, 1, 4, u"radius");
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
    EXPECT_EQ(dims[0][7], "-");
    EXPECT_EQ(dims[1][7], "-");
    EXPECT_EQ(dims[2][7], Hex(u"2×<>"));
    EXPECT_EQ(dims[3][7], Hex(u"<>"));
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

// One page as grey pixels, from a PDF through pdftoppm.
struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> grey;
    bool Ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               grey[size_t(y) * size_t(width) + size_t(x)] < 128;
    }
};

bool ReadPgm(const std::filesystem::path& file, Page& page)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> page.width >> page.height >> maximum;
    in.get();
    if (magic != "P5" || maximum != 255 || page.width <= 0 || page.height <= 0)
        return false;
    page.grey.resize(size_t(page.width) * size_t(page.height));
    in.read(reinterpret_cast<char*>(page.grey.data()), std::streamsize(page.grey.size()));
    return bool(in);
}

// The share of `a`'s ink pixels with no ink of `b` within `reach` pixels.
double UnmatchedInk(const Page& a, const Page& b, int reach, int& inked)
{
    int unmatched = 0;
    inked = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!a.Ink(x, y))
                continue;
            ++inked;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx)
                    near = b.Ink(x + dx, y + dy);
            if (!near)
                ++unmatched;
        }
    return inked ? double(unmatched) / inked : 1.0;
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
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home);
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                                  "HOME=" + home.string()};
    const ProcessResult probe = runProcess(
        {"/usr/bin/env", environment[0], environment[1], "librecad", "dxf2pdf", "--version"});
    if (!probe.exitedWith(0))
        GTEST_SKIP() << "librecad cannot start headless: " << describe(probe);

    Page pages[2];
    for (int analyze = 0; analyze < 2; ++analyze) {
        Drawing drawing;
        // Within the page LibreCAD prints (A4 upright, whatever it is
        // asked): the drawing's top left part.
        drawing.Linear(0, {20, 40}, 1, 0, u"horizontal");
        drawing.Linear(1, {70, 40}, 1, 0, u"vertical");
        drawing.Linear(2, {120, 40}, 1, 0, u"free");
        drawing.Linear(6, {20, 100}, 1, 0, u"oblique");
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
        const auto pdf = folder / (stem + ".pdf");
        ASSERT_EQ(Run(out, drawing.root, dxf), 1);
        const ProcessResult print = runProcess(
            {"/usr/bin/env", environment[0], environment[1], "librecad", "dxf2pdf", "-m", "-p",
             "420x297", "-s", "1", "-f", "0,0,0,0", "-o", pdf.string(), dxf.string()});
        ASSERT_TRUE(print.exitedWith(0) && std::filesystem::exists(pdf)) << describe(print);
        const ProcessResult raster = runProcess({"pdftoppm", "-gray", "-r", "100", "-singlefile",
                                                 pdf.string(), (folder / stem).string()});
        ASSERT_TRUE(raster.exitedWith(0)) << describe(raster);
        ASSERT_TRUE(ReadPgm(folder / (stem + ".pgm"), pages[analyze]));
    }
    ASSERT_EQ(pages[0].width, pages[1].width);
    ASSERT_EQ(pages[0].height, pages[1].height);
    int inked[2] = {};
    const double unmatched[2] = {UnmatchedInk(pages[0], pages[1], 2, inked[0]),
                                 UnmatchedInk(pages[1], pages[0], 2, inked[1])};
    // Four dimensions of some 200 pixels of strokes each.
    EXPECT_GT(inked[0], 600);
    EXPECT_GT(inked[1], 600);
    EXPECT_LT(unmatched[0], 0.02) << "exploded strokes LibreCAD does not draw";
    // Its value texts are about a quarter of LibreCAD's ink; a dimension
    // drawn elsewhere or not at all leaves far more unmatched.
    EXPECT_LT(unmatched[1], 0.35) << "ink LibreCAD draws beyond the strokes and texts";
}

} // namespace

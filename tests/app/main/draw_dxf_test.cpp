// What the drawing operations draw, written by the single vector output
// and read back by ezdxf: kind, points and radii as drawn (the file's y
// runs up from the sheet's bottom edge), against values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/model/text_settings.h"
#include "environment/ck_profile.h"
#include "environment/option_values.h"
#include "exchange/single_output.h"
#include "operations/program/program_factory.h"
#include "platform/process.h"
#include "resources/command_ids.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

// Types "AB" into the text dialog and presses its input button; the other
// dialogs go to the scripted host.
class TypingHost : public DialogHost {
public:
    int Show(CjxDialog& dialog) override
    {
        if (dialog.Kind() != DialogKind::MText)
            return scriptedDialogHost().Show(dialog);
        auto& text = static_cast<CDlgMText&>(dialog);
        text.text = u"AB";
        return text.OnButton("input");
    }
};

// One entity of the model space as ezdxf reads it.
struct ReadEntity {
    std::string type;
    std::vector<std::string> fields; // after type, layer and colour

    double Num(size_t i) const
    {
        EXPECT_LT(i, fields.size()) << type;
        return i < fields.size() ? std::strtod(fields[i].c_str(), nullptr) : NAN;
    }
};

BenchRow Click(double x, double y)
{
    return {.input = BenchInput::LeftDown, .at = Mm(x, y)};
}
BenchRow Typed(const char16_t* text)
{
    return {.input = BenchInput::Typed, .text = text};
}

// A point of the B-spline of the file at parameter u (Cox–de Boor,
// rational with the file's weights).
struct Spline {
    int degree = 0;
    std::vector<double> knots;
    std::vector<tagDVT2D> control;
    std::vector<double> weights;

    double Basis(size_t i, int p, double u) const
    {
        if (p == 0) {
            const bool last =
                u == knots.back() && knots[i] < knots[i + 1] && knots[i + 1] == knots.back();
            return (knots[i] <= u && u < knots[i + 1]) || last ? 1.0 : 0.0;
        }
        double a = 0, b = 0;
        if (const double d = knots[i + p] - knots[i]; d > 0)
            a = (u - knots[i]) / d * Basis(i, p - 1, u);
        if (const double d = knots[i + p + 1] - knots[i + 1]; d > 0)
            b = (knots[i + p + 1] - u) / d * Basis(i + 1, p - 1, u);
        return a + b;
    }
    tagDVT2D At(double u) const
    {
        double x = 0, y = 0, w = 0;
        for (size_t i = 0; i < control.size(); ++i) {
            const double n = Basis(i, degree, u) * (weights.empty() ? 1.0 : weights[i]);
            x += n * control[i].x;
            y += n * control[i].y;
            w += n;
        }
        return w > 0 ? tagDVT2D{x / w, y / w} : tagDVT2D{NAN, NAN};
    }
    // The curve's distance from p: the nearest of dense samples, refined.
    double DistanceTo(tagDVT2D p) const
    {
        const double lo = knots[size_t(degree)], hi = knots[knots.size() - 1 - size_t(degree)];
        const int n = 4000;
        double best = 1e300, bestU = lo;
        for (int k = 0; k <= n; ++k) {
            const double u = lo + (hi - lo) * k / n;
            const tagDVT2D q = At(u);
            if (const double d = std::hypot(q.x - p.x, q.y - p.y); d < best) {
                best = d;
                bestU = u;
            }
        }
        double a = std::max(lo, bestU - (hi - lo) / n), b = std::min(hi, bestU + (hi - lo) / n);
        for (int k = 0; k < 200; ++k) {
            const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
            const tagDVT2D q1 = At(m1), q2 = At(m2);
            if (std::hypot(q1.x - p.x, q1.y - p.y) < std::hypot(q2.x - p.x, q2.y - p.y))
                b = m2;
            else
                a = m1;
        }
        const tagDVT2D q = At((a + b) / 2);
        return std::hypot(q.x - p.x, q.y - p.y);
    }
};

class DrawDxf : public ::testing::Test {
protected:
    DrawDxf()
    {
        ResetOptionValues();
        Options().PointMode.on = 0; // the clicks as they come
        Options().ParamFileName = (folder.path() / "test.cnv").u16string();
        const CkProfile p(folder.path() / "test.cnv");
        EXPECT_TRUE(p.WriteInt(u"CNVSINGLE", u"VECTONLY", 1));
        bench.Manager().UseFactoryTable(ProgramFactoryTable());
        // A blank scan over the bench's sheet, which the output takes the
        // sheet's height from.
        CFsDoc& doc = bench.Document();
        EXPECT_TRUE(doc.AllocLayerTable());
        const auto rows = static_cast<uint32_t>(std::lround(100 * doc.pixelsPerMmY));
        const auto columns = static_cast<uint32_t>(std::lround(200 * doc.pixelsPerMmX));
        EXPECT_EQ(doc.Layer(0).CreateBlankImage(columns, rows, 200, 200), 1);
        EXPECT_TRUE(doc.CreateMissingLayers());
        doc.MakeEngineLayerCurrent(0);
        sheetHeight = rows / doc.pixelsPerMmY;
        scriptedDialogHost().shown.clear();
    }
    ~DrawDxf() override
    {
        scriptedDialogHost().shown.clear();
        ResetOptionValues();
    }

    void Draw(uint32_t command, std::vector<BenchRow> rows)
    {
        ASSERT_EQ(bench.Manager().CreateOperation(command, 0), 1) << command;
        bench.Run(rows);
    }

    std::vector<ReadEntity> ReadBack()
    {
        const auto dxf = folder.path() / "drawn.dxf";
        const auto report = folder.path() / "drawn.txt";
        std::filesystem::remove(dxf);
        EXPECT_EQ(ExportVectorFile(bench.Document(), dxf), 1);
        // Debian's interpreter: the one on PATH may be another without ezdxf.
        const ProcessResult run =
            runProcess({"/usr/bin/python3", TM_DXF_ENTITY_SCRIPT, dxf.string(), report.string()});
        EXPECT_TRUE(run.exitedWith(0));
        std::vector<ReadEntity> out;
        std::ifstream in(report);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::string field;
            std::istringstream split(line);
            while (std::getline(split, field, '\t'))
                f.push_back(field);
            if (f.size() >= 5 && f[0] == "ENTITY" && f[1] == "MODEL")
                out.push_back({f[2], std::vector<std::string>(f.begin() + 5, f.end())});
        }
        return out;
    }
    // A sheet point as the file has it.
    tagDVT2D File(double x, double y) const { return {x, sheetHeight - y}; }

    ScratchFolder folder;
    OperationBench bench;
    double sheetHeight = 0;
};

void ExpectLine(const ReadEntity& e, tagDVT2D a, tagDVT2D b)
{
    ASSERT_EQ(e.type, "LINE");
    EXPECT_NEAR(e.Num(0), a.x, 1e-9);
    EXPECT_NEAR(e.Num(1), a.y, 1e-9);
    EXPECT_NEAR(e.Num(2), b.x, 1e-9);
    EXPECT_NEAR(e.Num(3), b.y, 1e-9);
}

} // namespace

// A single line, a chain of two, a diagonal rectangle and a three-point
// rectangle: the lines in the order drawn.
TEST_F(DrawDxf, LinesAndRectangles)
{
    Draw(ID_INPUT_LINE, {Click(10, 20), Click(60, 70)});
    Draw(ID_INPUT_LINETO, {Click(100, 10), Click(120, 10), Click(120, 40)});
    Draw(ID_INPUT_RECT, {Click(10, 10), Click(40, 30)});
    Draw(ID_INPUT_RECT3P, {Click(130, 50), Click(180, 50), Click(150, 70)});
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 11u);
    ExpectLine(read[0], File(10, 20), File(60, 70));
    ExpectLine(read[1], File(100, 10), File(120, 10));
    ExpectLine(read[2], File(120, 10), File(120, 40));
    const tagDVT2D rect[] = {File(10, 10), File(40, 10), File(40, 30), File(10, 30)};
    for (int i = 0; i < 4; ++i)
        ExpectLine(read[size_t(3 + i)], rect[i], rect[(i + 1) % 4]);
    // The third point's foot on the first side is (150, 50): the other side
    // lies 20 mm further down the sheet.
    const tagDVT2D three[] = {File(130, 50), File(180, 50), File(180, 70), File(130, 70)};
    for (int i = 0; i < 4; ++i)
        ExpectLine(read[size_t(7 + i)], three[i], three[(i + 1) % 4]);
}

// The ellipse through the ends of one axis and a point fixing the other
// radius: centre (50, 40), major axis 50 along x, ratio 30 / 50.
TEST_F(DrawDxf, ThreePointEllipse)
{
    Draw(ID_INPUT_OVAL_3P, {Click(0, 40), Click(100, 40), Click(50, 10)});
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].type, "ELLIPSE");
    const tagDVT2D centre = File(50, 40);
    EXPECT_NEAR(read[0].Num(0), centre.x, 1e-9);
    EXPECT_NEAR(read[0].Num(1), centre.y, 1e-9);
    EXPECT_NEAR(std::fabs(read[0].Num(2)), 50, 1e-9);
    EXPECT_NEAR(read[0].Num(3), 0, 1e-9);
    EXPECT_NEAR(read[0].Num(4), 0.6, 1e-9);
}

// A polyline of three clicked vertices, finished by an empty Enter with
// the list on open, keeps them in order.
TEST_F(DrawDxf, Polyline)
{
    bench.Frame().optionLists[103] = 0;
    Draw(ID_INPUT_POLYLINE, {Click(10, 10), Click(60, 10), Click(60, 50), Typed(u"")});
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 1u);
    const ReadEntity& e = read[0];
    ASSERT_EQ(e.type, "POLYLINE") << "fields " << e.fields.size();
    EXPECT_EQ(e.fields[0], "0") << "open";
    ASSERT_EQ(e.Num(1), 3);
    const tagDVT2D want[] = {File(10, 10), File(60, 10), File(60, 50)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(e.Num(2 + 3 * i), want[i].x, 1e-9) << i;
        EXPECT_NEAR(e.Num(3 + 3 * i), want[i].y, 1e-9) << i;
    }
}

// A free curve through four clicked points passes through each of them.
TEST_F(DrawDxf, SplineThroughItsPoints)
{
    bench.Frame().optionLists[103] = 0;
    const tagDVT2D through[] = {{20, 60}, {50, 20}, {90, 70}, {140, 30}};
    std::vector<BenchRow> rows;
    for (const tagDVT2D& p : through)
        rows.push_back(Click(p.x, p.y));
    rows.push_back(Typed(u""));
    Draw(ID_INPUT_SPLINE, rows);
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 1u);
    const ReadEntity& e = read[0];
    ASSERT_EQ(e.type, "SPLINE");
    Spline s;
    size_t i = 1;
    s.degree = int(e.Num(i++));
    for (size_t n = size_t(e.Num(i++)); n > 0; --n)
        s.knots.push_back(e.Num(i++));
    for (size_t n = size_t(e.Num(i++)); n > 0; --n, i += 2)
        s.control.push_back({e.Num(i), e.Num(i + 1)});
    for (size_t n = size_t(e.Num(i++)); n > 0; --n)
        s.weights.push_back(e.Num(i++));
    ASSERT_EQ(s.knots.size(), s.control.size() + size_t(s.degree) + 1);
    for (const tagDVT2D& p : through)
        EXPECT_LT(s.DistanceTo(File(p.x, p.y)), 1e-6) << p.x << ", " << p.y;
}

// A regular polygon with the dialog's values as they stand (radius 100 mm
// scaled down by a typed radius is not asked here): a triangle of radius
// 30 placed at (100, 50), its first corner straight above the centre.
TEST_F(DrawDxf, RegularPolygon)
{
    scriptedDialogHost().Queue(DialogKind::InputPolygon, {{}, kIdCancel});
    Draw(ID_INPUT_POLYGON, {Typed(u"30")});
    scriptedDialogHost().Queue(DialogKind::InputPolygon, {{}, kIdOk});
    bench.Run(std::vector<BenchRow>{Click(100, 50), Click(100, 50)});
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 3u);
    const double h = 30 * std::sqrt(3.0) / 2;
    const tagDVT2D corners[] = {File(100, 20), File(100 - h, 65), File(100 + h, 65)};
    // Edge i runs from corner i − 1 to corner i; which way round the
    // corners go is the polygon's own affair, so each edge is looked up.
    for (const ReadEntity& e : read) {
        ASSERT_EQ(e.type, "LINE");
        int found = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != j && std::hypot(e.Num(0) - corners[i].x, e.Num(1) - corners[i].y) < 1e-9 &&
                    std::hypot(e.Num(2) - corners[j].x, e.Num(3) - corners[j].y) < 1e-9)
                    ++found;
        EXPECT_EQ(found, 1);
    }
}

// A revision cloud round the rectangle of two clicks, pitch 5 and arcs of
// 20: sides of 100 take five arcs of chord 20 (radius (10² + 5²) / 10 =
// 12.5), sides of 50 two of chord 20 and one of chord 10 rising 2.5
// (radius (5² + 2.5²) / 5 = 6.25).
TEST_F(DrawDxf, RevisionCloud)
{
    scriptedDialogHost().Queue(DialogKind::InputPitch, {{}, kIdOk});
    bench.Frame().optionLists[103] = 0;
    Draw(ID_INPUT_CLOUD, {Click(40, 20), Click(140, 70), Typed(u"")});
    const std::vector<ReadEntity> read = ReadBack();
    std::map<double, int> radii;
    for (const ReadEntity& e : read) {
        ASSERT_EQ(e.type, "ARC");
        radii[std::round(e.Num(2) * 1e6) / 1e6]++;
        // Every arc bulges out of the rectangle: its centre lies inside.
        const tagDVT2D lo = File(40, 70), hi = File(140, 20);
        EXPECT_TRUE(e.Num(0) > lo.x - 1e-9 && e.Num(0) < hi.x + 1e-9 && e.Num(1) > lo.y - 1e-9 &&
                    e.Num(1) < hi.y + 1e-9)
            << e.Num(0) << ", " << e.Num(1);
    }
    EXPECT_EQ(radii, (std::map<double, int>{{6.25, 2}, {12.5, 14}}));
}

// A text in the box of the baseline (20, 60) to (70, 60) and a typed height
// of 8 mm: "AB" stands on the baseline's start, runs along it and is as
// high as the box (two letters fit its width).
TEST_F(DrawDxf, TextInItsBox)
{
    ResetTextSettings();
    TypingHost host;
    DialogHost* previous = installDialogHost(&host);
    Draw(ID_INPUT_CHAR, {Click(20, 60), Click(70, 60), Typed(u"8")});
    installDialogHost(previous);
    ResetTextSettings();
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 1u);
    const ReadEntity& e = read[0];
    ASSERT_EQ(e.type, "MTEXT");
    const tagDVT2D at = File(20, 60);
    EXPECT_NEAR(e.Num(0), at.x, 1e-9);
    EXPECT_NEAR(e.Num(1), at.y, 1e-9);
    EXPECT_NEAR(e.Num(2), 8, 1e-9);
    EXPECT_EQ(e.fields[3], "7") << "attached at its bottom left, on the baseline";
    EXPECT_NEAR(e.Num(4), 1, 1e-9);
    EXPECT_NEAR(e.Num(5), 0, 1e-9);
    EXPECT_EQ(e.fields[8], "00410042") << "the plain text AB";
}

// Circles by centre and point and by three points: (40, 30), (20, 50) and
// (60, 50) lie 20 from (40, 50).
TEST_F(DrawDxf, Circles)
{
    Draw(ID_INPUT_CIRCLE_PNT, {Click(50, 40), Click(80, 40)});
    Draw(ID_INPUT_CIRCLE_3P, {Click(20, 50), Click(60, 50), Click(40, 30)});
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 2u);
    const struct {
        tagDVT2D centre;
        double radius;
    } want[] = {{File(50, 40), 30}, {File(40, 50), 20}};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(read[i].type, "CIRCLE");
        EXPECT_NEAR(read[i].Num(0), want[i].centre.x, 1e-9) << i;
        EXPECT_NEAR(read[i].Num(1), want[i].centre.y, 1e-9) << i;
        EXPECT_NEAR(read[i].Num(2), want[i].radius, 1e-9) << i;
    }
}

// Arcs run counter-clockwise as seen on the sheet, which is the file's own
// sense once y runs up: through three points about (120, 50) from its
// right end up to its top, 0° to 90°; by a typed radius of 15 about
// (60, 70) from its bottom round to its right end, 270° to 360°.
TEST_F(DrawDxf, ArcsRunCounterClockwise)
{
    Draw(ID_INPUT_ARC_3P,
         {Click(100, 50), Click(140, 50), Click(120, 30), Click(140, 50), Click(120, 30)});
    scriptedDialogHost().Queue(DialogKind::InputRad, {{}, kIdCancel});
    Draw(ID_INPUT_ARC_RAD, {Typed(u"15"), Click(60, 70), Click(60, 90), Click(75, 70)});
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 2u);
    const struct {
        tagDVT2D centre;
        double radius, start, end;
    } want[] = {{File(120, 50), 20, 0, 90}, {File(60, 70), 15, 270, 360}};
    const auto turn = [](double degrees) { return std::fmod(std::fmod(degrees, 360) + 360, 360); };
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(read[i].type, "ARC");
        EXPECT_NEAR(read[i].Num(0), want[i].centre.x, 1e-9) << i;
        EXPECT_NEAR(read[i].Num(1), want[i].centre.y, 1e-9) << i;
        EXPECT_NEAR(read[i].Num(2), want[i].radius, 1e-9) << i;
        EXPECT_NEAR(turn(read[i].Num(3)), turn(want[i].start), 1e-7) << i;
        EXPECT_NEAR(turn(read[i].Num(4)), turn(want[i].end), 1e-7) << i;
    }
}

// The elliptic arc on the axis (20, 80) – (80, 80) and the shape point
// (50, 70): a = 30 along x, b = 10; from the axis' right end up to the top
// of the ellipse, parameters 0 to π/2.
TEST_F(DrawDxf, EllipticArc)
{
    Draw(ID_INPUT_EARC_3P,
         {Click(20, 80), Click(80, 80), Click(50, 70), Click(80, 80), Click(50, 60)});
    const std::vector<ReadEntity> read = ReadBack();
    ASSERT_EQ(read.size(), 1u);
    const ReadEntity& e = read[0];
    ASSERT_EQ(e.type, "ELLIPSE");
    const tagDVT2D centre = File(50, 80);
    EXPECT_NEAR(e.Num(0), centre.x, 1e-9);
    EXPECT_NEAR(e.Num(1), centre.y, 1e-9);
    EXPECT_NEAR(e.Num(2), 30, 1e-9);
    EXPECT_NEAR(e.Num(3), 0, 1e-9);
    EXPECT_NEAR(e.Num(4), 1.0 / 3, 1e-9);
    EXPECT_NEAR(e.Num(5), 0, 1e-9);
    EXPECT_NEAR(e.Num(6), std::numbers::pi / 2, 1e-9);
}

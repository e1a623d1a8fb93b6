/*
 * Reads a written DXF file back through two independent readers, ezdxf and dxflib, and turns what
 * they find into lines of text fields that tests compare with hand-written ones. ezdxf runs in a
 * Python process whose tab-separated output is parsed here, while dxflib calls a collector in this
 * process. Both fill an OracleReport, whose ran has to be checked before its lines mean anything.
 * The first field of a line is its kind, by which the report's filters select; the Expect
 * functions then compare field by field. ReadPairs goes past both readers to the raw code/value
 * lines.
 */
#include "dxf_oracles.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/text.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Drops the kind from each line it returns, so indices shift by one: in an ENTITY line from
// dxflib, field 0 is the space, 1 the type and 5 the first value of the entity itself.
std::vector<std::vector<std::string>> OracleReport::Of(const std::string& kind) const
{
    std::vector<std::vector<std::string>> out;
    for (const auto& l : lines)
        if (!l.empty() && l[0] == kind)
            out.emplace_back(l.begin() + 1, l.end());
    return out;
}

// Drops the space name as well, so the fields returned begin with the entity type.
std::vector<std::vector<std::string>> OracleReport::Space(const std::string& space) const
{
    std::vector<std::vector<std::string>> out;
    for (const auto& f : Of("ENTITY"))
        if (!f.empty() && f[0] == space)
            out.emplace_back(f.begin() + 1, f.end());
    return out;
}

// 17 significant digits bring every double back unchanged. Real below uses the same format, so
// expected and collected numbers are spelled alike.
std::string N(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Suits reports from ReadWithEzdxf, as the dxflib collector sets no audit counts. The ASSERT
// leaves only this function, and the calling test goes on.
void ExpectCleanAudit(const OracleReport& report)
{
    ASSERT_TRUE(report.ran) << report.detail;
    EXPECT_EQ(report.auditErrors, 0);
    EXPECT_EQ(report.auditFixes, 0);
    for (const std::string& p : report.problems)
        ADD_FAILURE() << p;
}

void ExpectSameFields(const Fields& expected, const Fields& actual, const std::string& what,
                      double tolerance)
{
    bool same = expected.size() == actual.size();
    for (size_t i = 0; same && i < expected.size(); ++i) {
        double a, b;
        // Fields that both parse as numbers are compared by value, others as exact text. The
        // tolerance is absolute up to 1 and relative above: with 1e-6, an expected 2000 allows a
        // difference of 0.002.
        if (NumberField(expected[i], a) && NumberField(actual[i], b))
            same = std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(a));
        else
            same = expected[i] == actual[i];
    }
    if (!same) {
        std::string e, a;
        for (const auto& f : expected)
            e += f + " | ";
        for (const auto& f : actual)
            a += f + " | ";
        ADD_FAILURE() << what << "\n expected: " << e << "\n   actual: " << a;
    }
}

void ExpectSameLines(const std::vector<Fields>& expected, const std::vector<Fields>& actual,
                     const std::string& what, double tolerance)
{
    EXPECT_EQ(expected.size(), actual.size()) << what;
    // After a difference in count the common part is still compared, which shows where the lists
    // part.
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ExpectSameFields(expected[i], actual[i], what + " #" + std::to_string(i), tolerance);
}

// Four hex digits for each UTF-16 unit, so u"AB" becomes "00410042". Empty text becomes "-", which
// keeps the field visible and stops SplitTabs from losing it at the end of a line.
std::string Hex16(const std::u16string& text)
{
    if (text.empty())
        return "-";
    std::string out;
    char buf[8];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
        out += buf;
    }
    return out;
}

bool NumberField(const std::string& field, double& value)
{
    // strtod would consume nothing here and leave end at the end of the field, so empty text would
    // pass as a number.
    if (field.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return end == field.c_str() + field.size();
}

namespace {

// Empty fields between tabs are kept, but one after a trailing tab is lost, so callers check the
// count before they index.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

std::string Real(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::u16string FromCp932(const std::string& bytes)
{
    std::u16string text;
    if (!cp932ToUtf16(bytes, text, Unconvertible::Replace))
        text = u"?";
    return text;
}

// Collects dxflib's callbacks as report lines.
class Collector : public DL_CreationAdapter {
public:
    OracleReport report;

    void addLayer(const DL_LayerData& d) override
    {
        report.lines.push_back(
            {"LAYER", d.name, std::to_string(attributes.getColor()), attributes.getLinetype()});
    }
    // Entities reported between addBlock and endBlock get the block's name as their space, all
    // others "MODEL".
    void addBlock(const DL_BlockData& d) override { space_ = d.name; }
    void endBlock() override { space_ = "MODEL"; }
    void addLine(const DL_LineData& d) override
    {
        Entity("LINE", {Real(d.x1), Real(d.y1), Real(d.x2), Real(d.y2)});
    }
    void addCircle(const DL_CircleData& d) override
    {
        Entity("CIRCLE", {Real(d.cx), Real(d.cy), Real(d.radius)});
    }
    void addArc(const DL_ArcData& d) override
    {
        Entity("ARC", {Real(d.cx), Real(d.cy), Real(d.radius), Real(d.angle1), Real(d.angle2)});
    }
    void addEllipse(const DL_EllipseData& d) override
    {
        Entity("ELLIPSE", {Real(d.cx), Real(d.cy), Real(d.mx), Real(d.my), Real(d.ratio),
                           Real(d.angle1), Real(d.angle2)});
    }
    void addMText(const DL_MTextData& d) override
    {
        // dxflib hands over a long text in chunks first and the rest in d.text. They are joined
        // before decoding because a two-byte character of code page 932 may be split between two
        // chunks.
        Entity("MTEXT", {Real(d.ipx), Real(d.ipy), Real(d.height),
                         Hex16(FromCp932(chunks_ + d.text)), d.style});
        // Without this the next MTEXT would begin with the chunks of this one.
        chunks_.clear();
    }
    void addMTextChunk(const std::string& text) override { chunks_ += text; }
    void addText(const DL_TextData& d) override
    {
        Entity("TEXT", {Real(d.ipx), Real(d.ipy), Real(d.height), Hex16(FromCp932(d.text)), d.style,
                        Real(d.angle)});
    }
    void addPoint(const DL_PointData& d) override { Entity("POINT", {Real(d.x), Real(d.y)}); }
    void addPolyline(const DL_PolylineData& d) override
    {
        Entity("POLYLINE", {std::to_string(d.flags & 1)});
        // Vertices arrive in later calls and are appended to this line. An index is kept, not a
        // reference, because report.lines may move its elements as it grows.
        polyline_ = report.lines.size() - 1;
    }
    void addVertex(const DL_VertexData& d) override
    {
        auto& l = report.lines[polyline_];
        l.insert(l.end(), {Real(d.x), Real(d.y), Real(d.bulge)});
    }
    void addSpline(const DL_SplineData& d) override
    {
        // Knots and fit points are only counted; the control points follow on the same line as x
        // and y.
        Entity("SPLINE", {std::to_string(d.degree), std::to_string(d.nControl),
                          std::to_string(d.nKnots), std::to_string(d.nFit)});
        spline_ = report.lines.size() - 1;
    }
    void addControlPoint(const DL_ControlPointData& d) override
    {
        auto& l = report.lines[spline_];
        l.insert(l.end(), {Real(d.x), Real(d.y)});
    }
    void addInsert(const DL_InsertData& d) override
    {
        Entity("INSERT", {d.name, Real(d.ipx), Real(d.ipy), Real(d.sx), Real(d.sy)});
    }
    void addSolid(const DL_SolidData& d) override
    {
        Entity("SOLID", {Real(d.x[0]), Real(d.y[0]), Real(d.x[1]), Real(d.y[1]), Real(d.x[2]),
                         Real(d.y[2]), Real(d.x[3]), Real(d.y[3])});
    }
    void addHatch(const DL_HatchData& d) override
    {
        Entity("HATCH", {d.pattern, std::to_string(d.solid ? 1 : 0), std::to_string(d.numLoops)});
        hatch_ = report.lines.size() - 1;
    }
    void addHatchLoop(const DL_HatchLoopData& d) override
    {
        // A loop starts with "E" and its edge count, followed by its edges: a triangle of lines is
        // "E3" and then three times "L" with four coordinates. Edges of other types leave only "T"
        // and the type number.
        report.lines[hatch_].push_back("E" + std::to_string(d.numEdges));
    }
    void addHatchEdge(const DL_HatchEdgeData& d) override
    {
        auto& l = report.lines[hatch_];
        if (d.type == 1)
            l.insert(l.end(), {"L", Real(d.x1), Real(d.y1), Real(d.x2), Real(d.y2)});
        else
            l.push_back("T" + std::to_string(d.type));
    }
    void addImage(const DL_ImageData& d) override
    {
        Entity("IMAGE", {Real(d.ipx), Real(d.ipy), Real(d.ux), Real(d.uy), Real(d.vx), Real(d.vy),
                         std::to_string(d.width), std::to_string(d.height)});
    }
    void addDimLinear(const DL_DimensionData& d, const DL_DimLinearData&) override
    {
        // Only the data common to all dimension kinds is recorded; the second argument, with the
        // points special to this kind, is dropped here and in the calls below.
        Dimension("LINEAR", d);
    }
    void addDimAlign(const DL_DimensionData& d, const DL_DimAlignedData&) override
    {
        Dimension("ALIGNED", d);
    }
    void addDimRadial(const DL_DimensionData& d, const DL_DimRadialData&) override
    {
        Dimension("RADIAL", d);
    }
    void addDimDiametric(const DL_DimensionData& d, const DL_DimDiametricData&) override
    {
        Dimension("DIAMETRIC", d);
    }
    void addDimAngular(const DL_DimensionData& d, const DL_DimAngular2LData&) override
    {
        Dimension("ANGULAR2L", d);
    }
    void addDimAngular3P(const DL_DimensionData& d, const DL_DimAngular3PData&) override
    {
        Dimension("ANGULAR3P", d);
    }

private:
    // Puts the same six fields before each entity's own: kind of line, space, type, layer, colour
    // and line type. The last three come from dxflib's current attributes, so this has to run
    // inside the entity's callback.
    void Entity(const char* type, std::vector<std::string> fields)
    {
        std::vector<std::string> l = {"ENTITY",
                                      space_,
                                      type,
                                      attributes.getLayer(),
                                      std::to_string(attributes.getColor()),
                                      attributes.getLinetype()};
        l.insert(l.end(), fields.begin(), fields.end());
        report.lines.push_back(std::move(l));
    }
    void Dimension(const char* kind, const DL_DimensionData& d)
    {
        Entity("DIMENSION", {kind, d.style, Real(d.dpx), Real(d.dpy), Real(d.mpx), Real(d.mpy)});
    }

    std::string space_ = "MODEL";
    std::string chunks_;
    size_t polyline_ = 0, spline_ = 0, hatch_ = 0;
};

} // namespace

OracleReport ReadWithEzdxf(const std::filesystem::path& dxf)
{
    OracleReport report;
    const std::filesystem::path out = dxf.string() + ".ezdxf.txt";
    // Debian's interpreter: the one on PATH may be another without ezdxf.
    ProcessResult run =
        runProcess({"/usr/bin/python3", TM_DXF_READER_SCRIPT, dxf.string(), out.string()});
    // On a failed run the report keeps no lines, and detail gets the process result plus whatever
    // the script had already written.
    if (!run.exitedWith(0)) {
        report.detail = describe(run);
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        report.detail += " " + text;
        return report;
    }
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() >= 3 && fields[0] == "AUDIT") {
            report.auditErrors = std::atoi(fields[1].c_str());
            report.auditFixes = std::atoi(fields[2].c_str());
        } else if (!fields.empty() && fields[0] == "PROBLEM") {
            report.problems.push_back(line);
        }
        // AUDIT and PROBLEM lines are stored here too, so Of can find them as well.
        report.lines.push_back(std::move(fields));
    }
    // An exit code of 0 is not enough: the report counts as read only with an error count of zero
    // or more.
    report.ran = report.auditErrors >= 0;
    return report;
}

OracleReport ReadWithDxflib(const std::filesystem::path& dxf)
{
    Collector collector;
    DL_Dxf reader;
    collector.report.ran = reader.in(dxf.string(), &collector);
    return collector.report;
}

// Appends to pairs without clearing it, and on false leaves there what was read before the fault.
// A missing file, an empty one, a code without a value line and a code that is not a whole number
// all give false.
bool ReadPairs(const std::filesystem::path& dxf, std::vector<DxfPair>& pairs)
{
    std::ifstream in(dxf, std::ios::binary);
    if (!in)
        return false;
    std::string code, value;
    while (std::getline(in, code)) {
        if (!std::getline(in, value))
            return false;
        // Codes may be padded with blanks on the left, as in "  0"; a blank code line is refused.
        size_t first = code.find_first_not_of(' ');
        if (first == std::string::npos)
            return false;
        char* end = nullptr;
        long c = std::strtol(code.c_str() + first, &end, 10);
        // Anything after the digits is refused, a carriage return included. This is what shows a
        // line break inside a name: the rest of the name lands where a code belongs.
        if (*end != '\0')
            return false;
        pairs.push_back({int(c), value});
    }
    return !pairs.empty();
}

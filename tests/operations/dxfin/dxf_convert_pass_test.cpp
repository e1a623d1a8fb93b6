// The conversion pass over a source made in the test: the kinds converted
// in file order, the kinds that add nothing, unreadable records, and the
// layer names and font list that stop the pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <variant>

#include "entities/draw/font_table.h"
#include "entities/line.h"
#include "entities/rsvt.h"
#include "operations/dxfin/dxf_convert_pass.h"
#include "operations/dxfin/dxf_text_convert.h"
#include "platform/profile.h"
#include "tests/operations/dxfin/fake_dxf_tables.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

using Record = std::variant<std::monostate, tagDXFLINE, tagDXFPOLYLINE, tagDXFARC, tagDXFCIRCLE,
                            tagDXFTEXT, tagDXFMTEXT, tagDXFSOLID, tagDXFELLIPSE, tagDXFSPLINE>;

// Entities by kind code with their records; a monostate record cannot be
// read.
class FakeDxfSource : public DxfEntitySource {
public:
    // Shared with the conversion that Run builds from the same tables, so a failure flag or layer
    // set here reaches both the source and the conversion.
    FakeDxfTables tables;
    // The kind code and the record are set independently: a convertible kind paired with an empty
    // record stands for an entity that is listed but cannot be read.
    std::vector<std::pair<int32_t, Record>> entities;

    bool LayerNames(std::vector<std::u16string>& names) const override
    {
        return tables.LayerNames(names);
    }
    std::optional<tagDXFLAYER> Layer(const std::u16string& name) const override
    {
        return tables.Layer(name);
    }
    std::optional<tagDXFLTYPE> LineType(const std::u16string& name) const override
    {
        return tables.LineType(name);
    }
    std::optional<tagDXFSTYLE> Style(const std::u16string& name) const override
    {
        return tables.Style(name);
    }
    int32_t EntityCount() const override { return int32_t(entities.size()); }
    // at() throws on an index outside the list, so a pass that runs past EntityCount fails the
    // test instead of reading stray memory.
    int32_t EntityType(int32_t i) const override { return entities.at(size_t(i)).first; }
    std::optional<tagDXFLINE> ReadLine(int32_t i) const override { return Get<tagDXFLINE>(i); }
    std::optional<tagDXFPOLYLINE> ReadPolyline(int32_t i) const override
    {
        return Get<tagDXFPOLYLINE>(i);
    }
    std::optional<tagDXFARC> ReadArc(int32_t i) const override { return Get<tagDXFARC>(i); }
    std::optional<tagDXFCIRCLE> ReadCircle(int32_t i) const override
    {
        return Get<tagDXFCIRCLE>(i);
    }
    std::optional<tagDXFTEXT> ReadText(int32_t i) const override { return Get<tagDXFTEXT>(i); }
    std::optional<tagDXFMTEXT> ReadMtext(int32_t i) const override { return Get<tagDXFMTEXT>(i); }
    std::optional<tagDXFSOLID> ReadSolid(int32_t i) const override { return Get<tagDXFSOLID>(i); }
    std::optional<tagDXFELLIPSE> ReadEllipse(int32_t i) const override
    {
        return Get<tagDXFELLIPSE>(i);
    }
    std::optional<tagDXFSPLINE> ReadSpline(int32_t i) const override
    {
        return Get<tagDXFSPLINE>(i);
    }
    std::u16string EntityName(int32_t i) const override
    {
        // Only two kinds get a name of their own and a polyline would come back as LINE, so the
        // mesh names expected further down cannot come from here.
        const int32_t kind = EntityType(i);
        return kind == dxf_kind::kDimension ? u"DIMENSION" : kind == 3 ? u"HATCH" : u"LINE";
    }

private:
    template <class R>
    std::optional<R> Get(int32_t i) const
    {
        const Record& r = entities.at(size_t(i)).second;
        // get_if gives null when the variant holds another alternative, so both an empty record
        // and one of the wrong type read as nullopt.
        if (const R* record = std::get_if<R>(&r))
            return *record;
        return std::nullopt;
    }
};

// SetUp fills the source with one readable entity of each converted kind plus three that add
// nothing; tests extend or replace that list, then run the pass and check the ghost, the count and
// the kinds left out.
class DxfConvertPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font table is global: it is kept here and put back in TearDown, so fonts added
        // during a test do not reach the next one.
        savedFonts_ = GlobalFontTable;
        // Points the settings at an empty scratch folder, so a font list exists only when a test
        // writes one there.
        setSettingsFolder(settings_.path());
        using namespace dxf_kind;
        tagDXFLINE line;
        line.end = {1, 0, 0};
        tagDXFPOLYLINE polyline;
        polyline.vertices.resize(2);
        polyline.vertices[1].position = {1, 1, 0};
        tagDXFARC arc;
        arc.radius = 1;
        arc.endAngle = 90;
        tagDXFCIRCLE circle;
        circle.radius = 1;
        tagDXFTEXT text;
        text.text = u"t";
        text.height = 2;
        tagDXFMTEXT mtext;
        mtext.contents = u"m";
        mtext.height = 2;
        tagDXFSOLID solid;
        solid.corners[1] = {1, 0, 0};
        solid.corners[2] = {0, 1, 0};
        // The fourth corner repeats the third, which is how DXF stores a triangle as a solid.
        solid.corners[3] = {0, 1, 0};
        tagDXFELLIPSE ellipse;
        ellipse.majorAxis = {2, 0, 0};
        ellipse.ratio = 0.5;
        // 2π, the parameter of a full turn; with the ratio of 0.5 the half axes are 2 and 1.
        ellipse.endParameter = 6.283185307179586;
        tagDXFSPLINE spline;
        spline.fitPoints = {tagDXFPOINT3{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
        // Twelve entries: nine convert, the dimension and kind 3 are left out, and the last line
        // has no record. The order matters, since the expected types follow it.
        source_.entities = {
            {kLine, line},       {kDimension, {}},  {kPolyline, polyline},
            {kArc, arc},         {kCircle, circle}, {3, {}},
            {kText, text},       {kMtext, mtext},   {kSolid, solid},
            {kEllipse, ellipse}, {kSpline, spline}, {kLine, {}},
        };
    }
    void TearDown() override
    {
        setSettingsFolder({});
        GlobalFontTable = savedFonts_;
    }

    // Returns the entity types of the new ghost in order and sets converted to the pass's own
    // count; the ghost and the left-out list stay in the members for further checks.
    std::vector<int32_t> Run(int32_t& converted)
    {
        // Made anew for each run, so the left-out counts start over even when a test runs the pass
        // twice.
        DxfConversion conversion = MakeConversion(source_.tables);
        DxfTextMeasure measure(&bench_.View());
        // The pass has to drop this line: if it stayed, the ghost would hold ten entities instead
        // of nine, and the failing runs would not come back empty.
        ghost_.push_back(std::make_unique<CKRVLine>()); // a previous ghost
        converted = ConvertDxfEntities(source_, conversion, measure, ghost_);
        // Copied out because the conversion ends with this function.
        leftOut_ = conversion.leftOut;
        std::vector<int32_t> types;
        for (const auto& e : ghost_)
            types.push_back(e->GetType());
        return types;
    }

    OperationBench bench_;
    ScratchFolder settings_;
    FakeDxfSource source_;
    std::vector<std::unique_ptr<CKRsVt>> ghost_;
    std::vector<std::pair<std::u16string, int32_t>> leftOut_;

private:
    FontTable savedFonts_;
};

TEST_F(DxfConvertPass, EveryConvertedKindInFileOrder)
{
    int32_t converted = 0;
    const std::vector<int32_t> types = Run(converted);
    EXPECT_EQ(converted, 9);
    EXPECT_EQ(types,
              (std::vector<int32_t>{kTypeLine, kTypePolyLine, kTypeArc, kTypeCircle, kTypeText,
                                    kTypeText, kTypeFill, kTypeOval, kTypeNurbs}));
}

// The kinds the pass does not convert are counted by name, so the user can
// be told what a drawing loses; an unreadable record of a converted kind is
// not among them.
TEST_F(DxfConvertPass, KindsLeftOutCountedByName)
{
    // The fixture already holds one of each, so the counts become 1 + 1 = 2 dimensions and 1 + 2 =
    // 3 hatches.
    source_.entities.push_back({dxf_kind::kDimension, {}});
    source_.entities.push_back({3, {}});
    source_.entities.push_back({3, {}});
    int32_t converted = 0;
    (void)Run(converted);
    const std::vector<std::pair<std::u16string, int32_t>> expected = {{u"DIMENSION", 2},
                                                                      {u"HATCH", 3}};
    EXPECT_EQ(leftOut_, expected);
}

// Polygon and polyface meshes are no lines: left out and counted, each
// under its own name.
TEST_F(DxfConvertPass, MeshesAreLeftOutAndCounted)
{
    tagDXFPOLYLINE mesh;
    mesh.vertices.resize(4);
    mesh.vertices[1].position = {1, 0, 0};
    mesh.vertices[2].position = {1, 1, 0};
    mesh.vertices[3].position = {0, 1, 0};
    // In DXF, 64 marks a polyface mesh and 16 a polygon mesh. The closed bit in 16 | 1 must not
    // hide the mesh bit, so each name is counted twice.
    for (int32_t flags : {64, 16, 16 | 1, 64})
        source_.entities.push_back({dxf_kind::kPolyline, [&] {
                                        tagDXFPOLYLINE r = mesh;
                                        r.flags = flags;
                                        return r;
                                    }()});
    int32_t converted = 0;
    const std::vector<int32_t> types = Run(converted);
    EXPECT_EQ(converted, 9) << "the meshes add nothing";
    EXPECT_EQ(std::count(types.begin(), types.end(), kTypePolyLine), 1);
    // A polyface mesh is met first in the file, but so is the dimension before the hatch; the list
    // fits name order as well.
    const std::vector<std::pair<std::u16string, int32_t>> expected = {
        {u"DIMENSION", 1},
        {u"HATCH", 1},
        {u"POLYLINE (polyface mesh)", 2},
        {u"POLYLINE (polygon mesh)", 2}};
    EXPECT_EQ(leftOut_, expected);
}

// By file layer, each entity's layer costs the same however long the
// table: the names are read once for the whole pass, not once an entity,
// and each of thousands of layers still goes to its own position.
TEST_F(DxfConvertPass, LayerNamesAreReadOncePerPass)
{
    constexpr int kLayers = 3000;
    // Drops the fixture's entities, so that entity i lies on layer i and ghost position i can be
    // checked against it.
    source_.entities.clear();
    for (int i = 0; i < kLayers; ++i) {
        const std::string name = "L" + std::to_string(i);
        source_.tables.AddLayer(std::u16string(name.begin(), name.end()));
        tagDXFLINE line;
        line.end = {1, 0, 0};
        line.layer = source_.tables.layers.back().name;
        source_.entities.push_back({dxf_kind::kLine, line});
    }
    // Built here instead of through Run, because the layer assignment must be set before the pass
    // and the target is read after it.
    DxfConversion conversion = MakeConversion(source_.tables);
    conversion.target.layerAssignment = 0;
    DxfTextMeasure measure(&bench_.View());
    // An assertion that ends the test on a wrong count, since the loop below indexes the ghost up
    // to kLayers.
    ASSERT_EQ(ConvertDxfEntities(source_, conversion, measure, ghost_), kLayers);
    EXPECT_EQ(source_.tables.nameReads, 1);
    // Layers 0 to 254 keep their position; from 255 on the entity goes to 5, one below the
    // chosenLayer of 6 checked after the loop. So entity 254 is on 254 and entity 255 on 5.
    for (int i = 0; i < kLayers; ++i)
        ASSERT_EQ(ghost_[size_t(i)]->layer, i < 255 ? i : 5) << i;
    EXPECT_EQ(conversion.target.chosenLayer, 6);
}

TEST_F(DxfConvertPass, UnreadableNamesOrFontListGiveAnEmptyGhost)
{
    int32_t converted = 0;
    source_.tables.namesFail = true;
    EXPECT_TRUE(Run(converted).empty());
    EXPECT_EQ(converted, 0);

    // Names are readable again, so the second empty ghost can only come from the font list.
    source_.tables.namesFail = false;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // pass reads it.
    std::ofstream(settings_ / "FontName.Lst", std::ios::binary) << "no mark";
    EXPECT_TRUE(Run(converted).empty());
    EXPECT_EQ(converted, 0);
}

} // namespace

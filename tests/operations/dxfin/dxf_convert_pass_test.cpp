// The conversion pass over a source made in the test: the kinds converted
// in file order, the kinds that add nothing, unreadable records, and the
// layer names and font list that stop the pass.
#include <gtest/gtest.h>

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
    FakeDxfTables tables;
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
        const int32_t kind = EntityType(i);
        return kind == dxf_kind::kDimension ? u"DIMENSION" : kind == 3 ? u"HATCH" : u"LINE";
    }

private:
    template <class R>
    std::optional<R> Get(int32_t i) const
    {
        const Record& r = entities.at(size_t(i)).second;
        if (const R* record = std::get_if<R>(&r))
            return *record;
        return std::nullopt;
    }
};

class DxfConvertPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFonts_ = GlobalFontTable;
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
        solid.corners[3] = {0, 1, 0};
        tagDXFELLIPSE ellipse;
        ellipse.majorAxis = {2, 0, 0};
        ellipse.ratio = 0.5;
        ellipse.endParameter = 6.283185307179586;
        tagDXFSPLINE spline;
        spline.fitPoints = {tagDXFPOINT3{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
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

    std::vector<int32_t> Run(int32_t& converted)
    {
        DxfConversion conversion = MakeConversion(source_.tables);
        DxfTextMeasure measure(&bench_.View());
        ghost_.push_back(std::make_unique<CKRVLine>()); // a previous ghost
        converted = ConvertDxfEntities(source_, conversion, measure, ghost_);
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
    source_.entities.push_back({dxf_kind::kDimension, {}});
    source_.entities.push_back({3, {}});
    source_.entities.push_back({3, {}});
    int32_t converted = 0;
    (void)Run(converted);
    const std::vector<std::pair<std::u16string, int32_t>> expected = {{u"DIMENSION", 2},
                                                                      {u"HATCH", 3}};
    EXPECT_EQ(leftOut_, expected);
}

TEST_F(DxfConvertPass, UnreadableNamesOrFontListGiveAnEmptyGhost)
{
    int32_t converted = 0;
    source_.tables.namesFail = true;
    EXPECT_TRUE(Run(converted).empty());
    EXPECT_EQ(converted, 0);

    source_.tables.namesFail = false;
    std::ofstream(settings_ / "FontName.Lst", std::ios::binary) << "no mark";
    EXPECT_TRUE(Run(converted).empty());
    EXPECT_EQ(converted, 0);
}

} // namespace

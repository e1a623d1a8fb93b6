// Dimension records against bytes built here from the field tables: each
// kind's own record at the stamps that change it, the plain records that
// stand in for a kind at older stamps (the count announced against the
// records that follow), the repairs a read makes, records cut short at
// every byte, and the vector section of a drawing holding every kind.
#include "tests/entities/dimensions/dim_fixture.h"

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "entities/dimensions/dim_text_measure.h"
#include "entities/draw/font_table.h"
#include "entities/line.h"
#include "entities/text.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"
#include "environment/active_document.h"
#include "platform/bytestream.h"
#include "platform/ui.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/vector_section_stamps.h"

namespace {

// Sets up what reading and writing dimensions relies on: the registered kinds, an empty global
// font table, and a headless user interface in place of the installed one.
class DimFile : public DimTest {
protected:
    void SetUp() override
    {
        DimTest::SetUp();
        ASSERT_TRUE(RegisterDimensionKinds());
        GlobalFontTable.entries.clear();
        // The services installed before are kept, because TearDown must put them back before ui_
        // is destroyed with the fixture.
        previous_ = installUiServices(&ui_);
    }
    void TearDown() override
    {
        installUiServices(previous_);
        GlobalFontTable.entries.clear();
        DimTest::TearDown();
    }

    HeadlessUi ui_;
    UiServices* previous_ = nullptr;
};

// The section as a seed of the vector-section fuzz target: the stamp's
// selector byte, then the section.
void SaveFuzzSeed(const std::vector<uint8_t>& section, uint32_t stamp, const std::string& name)
{
    std::string bytes(1, static_cast<char>(StampSelector(stamp)));
    bytes.append(section.begin(), section.end());
    writeFuzzSeed("vector_section", name, bytes);
}

std::vector<uint8_t> Raw(std::initializer_list<uint8_t> bytes)
{
    return bytes;
}

// Returns the buffer itself so that raw bytes can be mixed into a chain of typed writes.
Bytes& Append(Bytes& b, const std::vector<uint8_t>& raw)
{
    b.data.insert(b.data.end(), raw.begin(), raw.end());
    return b;
}

// Distinct values in every stored field of the kind record, the same
// values appended to `want` in the order of the table; `zero` is kept 0
// (the linear span, whose sign a read may repair).
template <class Rec>
void FillKindRecord(Rec& r, std::initializer_list<tagDVT2D Rec::*> points,
                    std::initializer_list<double Rec::*> values, int32_t Rec::*word, Bytes& want,
                    double Rec::*zero = nullptr)
{
    // The values climb by 1 from field to field, so two fields swapped in the record show up as
    // different bytes. The first point is (1.5, -1.75), the next (2.5, -2.75). Quarters and halves
    // are exact in a double, so no rounding gets into the comparison.
    double next = 1.5;
    for (auto p : points) {
        r.*p = {next, -next - 0.25};
        want.Pt(next, -next - 0.25);
        next += 1;
    }
    for (auto v : values) {
        // The counter moves on for the zeroed field too. For the linear kind the 15 points end at
        // 1.5 + 14 = 15.5, so the gap gets 16.5, the span 0 instead of 17.5, and the overrun 18.5.
        const double x = v == zero ? 0.0 : next;
        r.*v = x;
        want.F64(x);
        next += 1;
    }
    if (word) {
        r.*word = -7;
        want.I32(-7);
    }
}

// The lists below are the field tables: their order is the order in the file, so a field moved
// here changes the bytes expected. The template argument is spelled out because the object is of
// the derived class while the member pointers belong to its base, and deduction from both would
// conflict. A type without a case leaves the dimension and the buffer alone.
void FillKindRecord(CKRVDim& dim, Bytes& want)
{
    switch (dim.GetType()) {
    case kTypeDimLinear:
        FillKindRecord<tagDIML>(
            static_cast<CKRVDiml&>(dim),
            {&tagDIML::m_ptDef1, &tagDIML::m_ptDef2, &tagDIML::m_ptFoot1, &tagDIML::m_ptFoot2,
             &tagDIML::m_ptLine1, &tagDIML::m_ptLine2, &tagDIML::m_ptExtStart1,
             &tagDIML::m_ptExtStart2, &tagDIML::m_ptExtEnd1, &tagDIML::m_ptExtEnd2,
             &tagDIML::m_ptLineMid, &tagDIML::m_ptOrigin, &tagDIML::m_ptText,
             &tagDIML::m_vLeaderDir, &tagDIML::m_vExtDir},
            {&tagDIML::m_dGap, &tagDIML::m_dSpan, &tagDIML::m_dOverrun, &tagDIML::m_dTermSize1,
             &tagDIML::m_dTermSize2, &tagDIML::m_dLeaderTermSize, &tagDIML::m_dSlantAngle,
             &tagDIML::m_dAuxLength, &tagDIML::m_dLineExt, &tagDIML::m_dLineExt2},
            nullptr, want, &tagDIML::m_dSpan);
        break;
    case kTypeDimAngular:
        FillKindRecord<tagDIMA>(
            static_cast<CKRVDima&>(dim),
            {&tagDIMA::m_ptVertex, &tagDIMA::m_ptArm1, &tagDIMA::m_ptArm2, &tagDIMA::m_ptArcStart,
             &tagDIMA::m_ptArcEnd, &tagDIMA::m_ptExtStart1, &tagDIMA::m_ptExtStart2,
             &tagDIMA::m_ptExtEnd1, &tagDIMA::m_ptExtEnd2, &tagDIMA::m_ptArcMid, &tagDIMA::m_ptText,
             &tagDIMA::m_vLeaderDir},
            {&tagDIMA::m_dGap, &tagDIMA::m_dSpan, &tagDIMA::m_dOverrun, &tagDIMA::m_dTermSize1,
             &tagDIMA::m_dTermSize2, &tagDIMA::m_dLeaderTermSize, &tagDIMA::m_dLineExt,
             &tagDIMA::m_dLineExt2},
            nullptr, want);
        break;
    case kTypeDimRadius:
        FillKindRecord<tagDIMR>(
            static_cast<CKRVDimr&>(dim),
            {&tagDIMR::m_ptCentre, &tagDIMR::m_ptOnCircle, &tagDIMR::m_ptAnchor, &tagDIMR::m_ptText,
             &tagDIMR::m_vLeaderDir, &tagDIMR::m_ptArcExtStart},
            {&tagDIMR::m_dTermSize, &tagDIMR::m_dLineExt, &tagDIMR::m_dGap, &tagDIMR::m_dOverrun},
            &tagDIMR::m_nArcExtCcw, want);
        break;
    case kTypeDimDiameter:
        FillKindRecord<tagDIMD>(
            static_cast<CKRVDimd&>(dim),
            {&tagDIMD::m_ptCentre, &tagDIMD::m_ptOnCircle, &tagDIMD::m_ptAnchor, &tagDIMD::m_ptText,
             &tagDIMD::m_vLeaderDir, &tagDIMD::m_ptArcExtStart, &tagDIMD::m_ptArcExtStart2},
            {&tagDIMD::m_dTermSize, &tagDIMD::m_dLineExt, &tagDIMD::m_dGap, &tagDIMD::m_dOverrun},
            &tagDIMD::m_nArcExtCcw, want);
        break;
    }
}

// Any type other than the three named gives a diameter dimension.
std::unique_ptr<CKRVDim> MakeKind(int32_t type)
{
    switch (type) {
    case kTypeDimLinear: return std::make_unique<CKRVDiml>();
    case kTypeDimAngular: return std::make_unique<CKRVDima>();
    case kTypeDimRadius: return std::make_unique<CKRVDimr>();
    default: return std::make_unique<CKRVDimd>();
    }
}

// Attribute and font blocks, text and scale text with distinct values;
// the scale text has bytes after its terminator that must not be written.
void FillAttributes(CKRVDim& d, uint8_t style)
{
    // The numbers differ from field to field where the range allows it, and the flag word has its
    // top bit set, so a field read with the wrong size, sign or place is noticed.
    d.status = 0x00010002;
    d.m_bDimFlags = 0x26;
    d.m_nDimStyle = style;
    d.m_nDecimals = 2;
    d.m_nChainKey = 5;
    d.m_nTextPos = 1;
    d.m_nTerm1 = 1;
    d.m_nTerm2 = 2;
    d.m_nLeaderTerm = 3;
    d.m_nChainState = 2;
    d.m_nDigitGroup = 1;
    d.m_dwTextFlags = 0x80000021;
    d.m_nUnit = 3;
    d.m_nLineWidth = 4;
    d.m_vTextDir = {0.6, 0.8};
    d.m_dHeight = 3.5;
    d.m_dWidth = 2.5;
    d.m_dYInc = 1.25;
    d.m_dXInc = 0.5;
    d.m_dSlant = 1.5;
    d.m_dExtra1 = -0.75;
    d.m_dExtra2 = 0.125;
    d.m_bReserved = 0x5A;
    d.m_nAnchor = 5;
    d.m_bFontFlags = 3;
    d.m_bUnderline = 1;
    d.m_dClipFactor = 1.5;
    d.m_nFontIndex = 2;
    d.m_vTextRot = {0.8, -0.6};
    d.m_strText = u"R12.5";
    std::memset(d.m_szScale, 'z', sizeof d.m_szScale);
    // The four bytes are "1/2" and its terminator. What follows stays 'z', while ExpectScale wants
    // zeros there.
    std::memcpy(d.m_szScale, "1/2", 4);
}

// The attribute block takes 30 bytes: 8 spare, 10 single-byte fields starting at offset 8, then
// three 32-bit words at 18, 22 and 26. The font block takes 112, again with 8 spare bytes in
// front, and has the anchor at offset 81 and the clip factor at 84. The edits made by the repair
// tests count on these offsets.
Bytes& ExpectAttributes(Bytes& b, uint8_t style)
{
    Append(b, Raw({0, 0, 0, 0, 0, 0, 0, 0, 0x26, style, 2, 5, 1, 1, 2, 3, 2, 1}));
    b.U32(0x80000021).I32(3).I32(4);
    b.U32(0).U32(0).Pt(0.6, 0.8).F64(3.5).F64(2.5).F64(1.25).F64(0.5).F64(1.5);
    b.F64(-0.75).F64(0.125);
    Append(b, Raw({0x5A, 5, 3, 1})).F64(1.5).I32(2).Pt(0.8, -0.6);
    return b;
}

Bytes& ExpectText(Bytes& b, const std::u16string& text, uint32_t stamp)
{
    // From this stamp on the text is stored as 16-bit units, before it as single bytes. The count
    // in front gives units or bytes and includes no terminator: "R12.5" has the count 5 both ways,
    // followed by 10 bytes or by 5.
    if (stamp >= 20170930)
        return b.I32(static_cast<int32_t>(text.size())).U16s(text);
    std::string narrow(text.begin(), text.end()); // the tests' texts are ASCII
    return b.I32(static_cast<int32_t>(narrow.size())).Raw(narrow);
}

Bytes& ExpectScale(Bytes& b, const char* text)
{
    // The scale text has no count. It fills a fixed 255 bytes, padded with zeros.
    std::string scale(255, '\0');
    std::memcpy(scale.data(), text, std::strlen(text));
    return b.Raw(scale);
}

std::vector<uint8_t> WriteOwn(const CKRVDim& d, uint32_t stamp)
{
    MemoryStream s;
    EXPECT_EQ(d.Write(s, stamp), 1);
    return s.data();
}

struct OwnCase {
    int32_t type;
    uint8_t style;
    // Whether a record of this style ends in the scale text. The angular kind has both: style 8
    // goes without it, style 15 carries it.
    bool scale;
};
// Chosen so that reading changes nothing: chain state 2 keeps linear style 3 as it is, and
// diameter style 12 keeps its stored text directions. A style that is repaired on reading would
// not write the same bytes again.
const OwnCase kOwnCases[] = {
    {kTypeDimLinear, 0, true},   {kTypeDimLinear, 3, true},  {kTypeDimAngular, 8, false},
    {kTypeDimAngular, 15, true}, {kTypeDimRadius, 10, true}, {kTypeDimDiameter, 12, true},
};

} // namespace

// A record is the status word, the kind's own fields, the attribute block, the font block, the
// text and, for some styles, the scale text. The first two stamps lie on either side of the change
// in how the text is stored.
TEST_F(DimFile, OwnRecordsByteForByte)
{
    for (const OwnCase& c : kOwnCases) {
        for (uint32_t stamp : {20170929u, 20170930u, 20240717u}) {
            SCOPED_TRACE(testing::Message()
                         << "type " << c.type << " style " << int(c.style) << " stamp " << stamp);
            auto d = MakeKind(c.type);
            Bytes want;
            want.U32(0x00010002);
            // Fills the dimension and the expected bytes together, so it has to come after the
            // status word and before the attribute block in order to land in the right place.
            FillKindRecord(*d, want);
            FillAttributes(*d, c.style);
            ExpectAttributes(want, c.style);
            ExpectText(want, u"R12.5", stamp);
            if (c.scale)
                ExpectScale(want, "1/2");
            const std::vector<uint8_t> got = WriteOwn(*d, stamp);
            EXPECT_EQ(got, want.data);

            // Read back, the record writes the same bytes again.
            auto back = MakeKind(c.type);
            MemoryStream in(got);
            ASSERT_EQ(back->Read(in, stamp), 1);
            // Nothing may be left over, since in a section the next record starts where this one
            // ends.
            EXPECT_EQ(in.remaining(), 0);
            EXPECT_EQ(WriteOwn(*back, stamp), want.data);
            // A record without scale text leaves the reader with the scale 1/1.
            EXPECT_STREQ(back->m_szScale, c.scale ? "1/2" : "1/1");
        }
    }
}

TEST_F(DimFile, RecordsCutShortFailAtEveryByte)
{
    for (const OwnCase& c : kOwnCases) {
        auto d = MakeKind(c.type);
        Bytes ignored;
        FillKindRecord(*d, ignored);
        FillAttributes(*d, c.style);
        const std::vector<uint8_t> whole = WriteOwn(*d, 20240717);
        // Runs from an empty stream up to one byte short of the whole record. No prefix may pass
        // as complete, not even one that lacks just the last padding byte of the scale text.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            auto back = MakeKind(c.type);
            MemoryStream in(std::vector<uint8_t>(whole.begin(),
                                                 whole.begin() + static_cast<std::ptrdiff_t>(cut)));
            ASSERT_EQ(back->Read(in, 20240717), 0) << c.type << " cut at " << cut;
        }
    }
}

namespace {

// A record of the kind with its blocks edited by `edit` after writing:
// offsets count from the attribute block and from the font block.
struct Edited {
    std::vector<uint8_t> bytes;
    // The scale offset means something just for styles that store a scale text, because it is
    // counted back from the end of the record.
    size_t attr = 0, font = 0, scale = 0;
};

Edited EditableRecord(int32_t type, uint8_t style)
{
    auto d = MakeKind(type);
    Bytes ignored;
    FillKindRecord(*d, ignored);
    FillAttributes(*d, style);
    Edited e;
    e.bytes = WriteOwn(*d, 20240717);
    // The status word and the kind's own fields come first. For a radius dimension these take 4 +
    // 132 bytes, which puts the attribute block at 136, the font block at 166 and the anchor byte
    // at 166 + 81 = 247.
    e.attr = 4 + ignored.data.size();
    e.font = e.attr + 30;
    e.scale = e.bytes.size() - 255;
    return e;
}

// Overwrites eight bytes in place. The record keeps its length, so offsets behind the edit stay
// valid.
void PutF64At(std::vector<uint8_t>& b, size_t at, double v)
{
    const std::vector<uint8_t> raw = Bytes().F64(v).data;
    std::copy(raw.begin(), raw.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutI32At(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    const std::vector<uint8_t> raw = Bytes().I32(v).data;
    std::copy(raw.begin(), raw.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

TEST_F(DimFile, ReadRepairsAndRangesFields)
{
    struct Case {
        const char* what;
        int32_t type;
        uint8_t style;
        void (*edit)(Edited&);
        int result;
        // Null for a record that must be refused, as there is no dimension to look at afterwards.
        void (*check)(const CKRVDim&);
    };
    // Offsets used from the attribute block: 9 style, 16 chain state, 22 unit, 26 width class;
    // from the font block: 81 anchor, 84 clip factor. Two ways of dealing with a bad value show
    // here: an impossible style makes the read fail, while the other fields are brought back into
    // range and the read succeeds.
    const Case cases[] = {
        {"chained progressive style", kTypeDimLinear, 3,
         [](Edited& e) { e.bytes[e.attr + 16] = 1; }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_nDimStyle, 4); }},
        {"first of a chain keeps its style", kTypeDimLinear, 3,
         [](Edited& e) { e.bytes[e.attr + 16] = 2; }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_nDimStyle, 3); }},
        {"chain state 1 of another style", kTypeDimLinear, 0,
         [](Edited& e) { e.bytes[e.attr + 16] = 1; }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_nDimStyle, 0); }},
        {"anchor 12", kTypeDimRadius, 10, [](Edited& e) { e.bytes[e.font + 81] = 12; }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_nAnchor, 1); }},
        {"anchor 0", kTypeDimRadius, 10, [](Edited& e) { e.bytes[e.font + 81] = 0; }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_nAnchor, 1); }},
        {"anchor 9", kTypeDimRadius, 10, [](Edited& e) { e.bytes[e.font + 81] = 9; }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_nAnchor, 9); }},
        {"clip factor 0.5", kTypeDimAngular, 8,
         [](Edited& e) { PutF64At(e.bytes, e.font + 84, 0.5); }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_dClipFactor, 1.0); }},
        {"clip factor 5.5", kTypeDimAngular, 8,
         [](Edited& e) { PutF64At(e.bytes, e.font + 84, 5.5); }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_dClipFactor, 1.0); }},
        {"clip factor NaN", kTypeDimAngular, 8,
         [](Edited& e) { PutF64At(e.bytes, e.font + 84, std::nan("")); }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_dClipFactor, 1.0); }},
        {"clip factor 5", kTypeDimAngular, 8,
         [](Edited& e) { PutF64At(e.bytes, e.font + 84, 5.0); }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_dClipFactor, 5.0); }},
        {"spare bytes are ignored", kTypeDimDiameter, 12,
         [](Edited& e) {
             // Both blocks start with eight spare bytes. Filling them with junk must not disturb
             // the fields that follow.
             for (size_t i = 0; i < 8; ++i)
                 e.bytes[e.attr + i] = e.bytes[e.font + i] = 0xEE;
         },
         1, [](const CKRVDim& d) { EXPECT_EQ(d.m_nUnit, 3); }},
        {"style beyond the last", kTypeDimLinear, 0, [](Edited& e) { e.bytes[e.attr + 9] = 27; }, 0,
         nullptr},
        {"width class 99", kTypeDimLinear, 0, [](Edited& e) { PutI32At(e.bytes, e.attr + 26, 99); },
         1, [](const CKRVDim& d) { EXPECT_EQ(d.m_nLineWidth, 15); }},
        {"width class -3", kTypeDimLinear, 0, [](Edited& e) { PutI32At(e.bytes, e.attr + 26, -3); },
         1, [](const CKRVDim& d) { EXPECT_EQ(d.m_nLineWidth, 0); }},
        {"unit 9", kTypeDimRadius, 10, [](Edited& e) { PutI32At(e.bytes, e.attr + 22, 9); }, 1,
         [](const CKRVDim& d) { EXPECT_EQ(d.m_nUnit, 0); }},
        {"unterminated scale text", kTypeDimRadius, 10,
         [](Edited& e) {
             // Without a terminator among the 255 bytes, the last one has to give way to it, which
             // leaves 254 characters.
             std::fill(e.bytes.begin() + static_cast<std::ptrdiff_t>(e.scale), e.bytes.end(), 'x');
         },
         1, [](const CKRVDim& d) { EXPECT_EQ(std::string(d.m_szScale), std::string(254, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one edit does not carry over into the next.
        Edited e = EditableRecord(c.type, c.style);
        c.edit(e);
        auto back = MakeKind(c.type);
        MemoryStream in(e.bytes);
        ASSERT_EQ(back->Read(in, 20240717), c.result);
        if (c.check)
            c.check(*back);
    }
}

TEST_F(DimFile, DiameterTextDirectionsFollowItsPointsOnRead)
{
    // Style 12 keeps the directions stored in the record. Styles 16 and 22 drop them and take new
    // ones from the point on the circle and the centre.
    for (uint8_t style : {12, 16, 22}) {
        Edited e = EditableRecord(kTypeDimDiameter, style);
        auto back = MakeKind(kTypeDimDiameter);
        MemoryStream in(e.bytes);
        ASSERT_EQ(back->Read(in, 20240717), 1);
        auto& d = static_cast<CKRVDimd&>(*back);
        // The directions the points give, from a dimension of the same
        // record whose directions were set from them.
        auto model = MakeKind(kTypeDimDiameter);
        MemoryStream again(e.bytes);
        ASSERT_EQ(model->Read(again, 20240717), 1);
        // The stored directions are overwritten first, so that what the model ends up with does
        // not come from the record.
        model->m_vTextDir = {1, 0};
        model->m_vTextRot = {1, 0};
        ASSERT_EQ(model->SetTextDirections(d.m_ptOnCircle, d.m_ptCentre), 1);
        // The points of the record, (2.5, -2.75) and (1.5, -1.75), lie on a slope of -1, which the
        // stored direction (0.6, 0.8) does not match. A read that merely kept the stored value
        // would be caught here.
        if (style != 12) {
            EXPECT_NE(d.m_vTextDir, (tagDVT2D{0.6, 0.8}));
        }
        if (style == 12) {
            EXPECT_EQ(d.m_vTextDir, (tagDVT2D{0.6, 0.8}));
            EXPECT_EQ(d.m_vTextRot, (tagDVT2D{0.8, -0.6}));
        } else {
            EXPECT_EQ(d.m_vTextDir, model->m_vTextDir) << int(style);
            EXPECT_EQ(d.m_vTextRot, model->m_vTextRot) << int(style);
        }
    }
}

TEST_F(DimFile, SpanSignIsRepairedFromThePlacementSide)
{
    // Horizontal, P0 (0, 0) – P1 (30, 0) on the feet; the line lies at
    // y = ±10 and the placement point P11 on one side or the other.
    struct Case {
        double lineY, originY, span;
        double wantSpan;
        tagDVT2D wantOrigin;
    } cases[] = {
        {10, 20, 10, 10, {15, 20}},   // agrees: nothing changes
        {10, -5, 10, 10, {15, -5}},   // the line's own side wins for a positive span
        {10, -5, -10, 10, {15, 11}},  // made positive, P11 one beyond the line's middle
        {10, 20, -10, -10, {15, 20}}, // negative stays negative
        {-10, 20, 10, -10, {15, -9}}, // made negative, P11 one short of the middle
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<CKRVDiml>();
        d->m_ptDef1 = d->m_ptFoot1 = {0, 0};
        d->m_ptDef2 = d->m_ptFoot2 = {30, 0};
        d->m_ptLine1 = {0, c.lineY};
        d->m_ptLine2 = {30, c.lineY};
        d->m_ptOrigin = {15, c.originY};
        d->m_dSpan = c.span;
        d->m_vTextDir = {1, 0};
        d->m_nAnchor = 1;
        auto back = std::make_unique<CKRVDiml>();
        // The writer stores the span and the point as they stand, so the contradiction reaches the
        // reader, which is where the repair is made.
        MemoryStream in(WriteOwn(*d, 20240717));
        ASSERT_EQ(back->Read(in, 20240717), 1);
        EXPECT_EQ(back->m_dSpan, c.wantSpan) << c.lineY << " " << c.originY << " " << c.span;
        EXPECT_NEAR(back->m_ptOrigin.x, c.wantOrigin.x, 1e-12);
        EXPECT_NEAR(back->m_ptOrigin.y, c.wantOrigin.y, 1e-12);
    }
}

// ---------------------------------------------------------------- plain records

namespace {

// Older files hold layers up to 63, and a higher one is written as 63. Pens are treated
// differently below: one above 30 becomes 0 rather than the nearest allowed value.
int32_t LayerAt(int32_t layer, uint32_t stamp)
{
    return stamp < 20170930 && layer > 63 ? 63 : layer;
}
int32_t PenAt(int32_t pen, uint32_t stamp)
{
    return stamp < 20191205 && pen > 30 ? 0 : pen;
}

// Record headers and bodies of the plain kinds, as the file stores them.
struct PlainRecords {
    uint32_t stamp;
    int32_t layer, pen, widthClass;
    Bytes b;

    // The header grows with the stamp: the type alone at first, layer and pen from 19990901, and
    // the position in the draw order from 20230721. Before that the index passed in has no effect.
    void Header(int32_t type, int32_t index)
    {
        b.I32(type);
        if (stamp >= 19990901)
            b.I32(LayerAt(layer, stamp)).I32(PenAt(pen, stamp));
        if (stamp >= 20230721)
            b.I32(index);
    }
    void Line(int32_t index, tagDVT2D p, tagDVT2D q)
    {
        Header(1, index);
        b.U32(0).I32(0).I32(widthClass).Pt(p.x, p.y).Pt(q.x, q.y).F64(0);
    }
    void Arc(int32_t index, tagDVT2D c, double r, tagDVT2D s, tagDVT2D e)
    {
        Header(2, index);
        b.U32(0).I32(0).I32(widthClass).Pt(c.x, c.y).F64(r).Pt(s.x, s.y).Pt(e.x, e.y).F64(0);
    }
    void Circle(int32_t index, tagDVT2D c, double r)
    {
        Header(3, index);
        b.U32(0).I32(0).I32(widthClass).Pt(c.x, c.y).F64(r).F64(0);
    }
    // The text goes through ExpectText, so it changes from bytes to 16-bit units at the same stamp
    // as in a dimension's own record.
    void Text(int32_t index, int32_t font, double width, double height, tagDVT2D at, tagDVT2D dir,
              const std::u16string& text)
    {
        Header(5, index);
        b.U32(0).I32(font).F64(width).F64(height).Pt(at.x, at.y).Pt(dir.x, dir.y);
        ExpectText(b, text, stamp);
    }
};

// The cast is unchecked, so the piece at this index must be a terminator.
const CKMxSubTerm& TermAt(const CMxSubEntList& list, int i)
{
    return static_cast<const CKMxSubTerm&>(*list.At(i));
}

// A progressive linear dimension with a hand-made list of pieces: every
// kind of piece, an arc each way round, an arc of radius 0 and a
// terminator of an unknown kind, which give no record.
CKRVDiml* AddHandMadeDimension(CKRsVtGrp& g)
{
    auto d = MakeLinear(30, 1, 3);
    // Layer 70 and pen 40 lie beyond the old limits of 63 and 30, so the older stamps have to show
    // the replaced values 63 and 0.
    d->layer = 70;
    d->pen = 40;
    d->m_nLineWidth = 6;
    d->m_dHeight = 3;
    d->m_vTextDir = {0.6, 0.8};
    // The corners are 3 apart in x and 4 in y, which gives the text a width of exactly 5.
    d->m_ptTextBox[0] = {10, 2};
    d->m_ptTextBox[1] = {13, 6};
    d->m_strText = u"30.0";
    d->m_bDimFlags = kDimTextFrozen;
    auto list = std::make_unique<CMxSubEntList>();
    const tagDVT2D poly[3] = {{0, 20}, {5, 25}, {12, 25}};
    EXPECT_EQ(list->AddLine(0, {0, 10}, {30, 10}, 0x1000000), 1);
    EXPECT_EQ(list->AddArc(1, {15, 0}, {20, 0}, {15, 5}, 5), 1); // runs the other way
    EXPECT_EQ(list->AddArcEx(2, {15, 0}, {15, 0}, {15, 0}, 0, 0), 1);
    EXPECT_EQ(list->AddArcEx(3, {1, 1}, {3, 1}, {1, 3}, 2, 0), 1);
    EXPECT_EQ(list->AddTerm(4, 1, {0, 10}, {30, 10}, 3), 1);
    EXPECT_EQ(list->AddTerm(5, 2, {30, 10}, {0, 10}, 2), 1);
    EXPECT_EQ(list->AddTerm(6, 3, {0, 0}, {1, 0}, 6), 1);
    EXPECT_EQ(list->AddTerm(7, 4, {30, 0}, {31, 0}, 3), 1);
    EXPECT_EQ(list->AddTerm(8, 5, {30, 0}, {31, 0}, 3), 1);
    EXPECT_EQ(list->AddPoly(9, poly), 1);
    // The dimension owns the list. It is put in place before the section is written, so the
    // records expected can be worked out from these known pieces.
    d->m_pSubEnts = std::move(list);
    return AppendTo(g, std::move(d));
}

// The records the hand-made dimension stands for, lines and the like
// numbered from `next`, the text at `own`.
void ExpectHandMadeRecords(PlainRecords& r, CKRVDiml& d, CKRsVtGrp& g, int32_t next, int32_t own)
{
    const CMxSubEntList& list = *d.m_pSubEnts;
    // A negative start stands for a stamp whose headers hold no index. The 1 given then does not
    // reach the file.
    auto index = [&] { return next < 0 ? 1 : next++; };
    r.Line(index(), {0, 10}, {30, 10});
    // The second piece was added from (20, 0) to (15, 5). As a plain arc its ends are swapped, as
    // they are when a dimension is exploded.
    r.Arc(index(), {15, 0}, 5, {15, 5}, {20, 0});
    r.Arc(index(), {1, 1}, 2, {3, 1}, {1, 3});
    // The first point of an open arrow is shared by both strokes, which run from it to points 1
    // and 2. A tick has a single stroke from point 0 to point 1.
    r.Line(index(), TermAt(list, 4).points[0], TermAt(list, 4).points[1]);
    r.Line(index(), TermAt(list, 4).points[0], TermAt(list, 4).points[2]);
    r.Line(index(), TermAt(list, 5).points[0], TermAt(list, 5).points[1]);
    // The two dots have sizes 6 and 3, and a sixth of these gives the radii 1 and 0.5. The filled
    // dot is written as a plain circle too, where exploding would make a fill of it.
    r.Circle(index(), {0, 0}, 1);
    r.Circle(index(), {30, 0}, 0.5);
    r.Line(index(), {0, 20}, {5, 25});
    r.Line(index(), {5, 25}, {12, 25});
    std::u16string shown;
    d.BuildDisplayText(&g, &shown);
    r.Text(next < 0 ? 1 : own, 0, 5, 3, {10, 2}, {0.6, -0.8}, shown);
}

// One line, two arcs, two arrow strokes, one tick, two circles, two polygon sides and the text.
// The arc of radius 0 and the terminator of kind 5 add nothing.
constexpr int32_t kHandMadeRecords = 11;

// Byte offset of the first record: section header and font table.
size_t RecordsStart(const std::vector<uint8_t>& section, uint32_t stamp)
{
    const size_t table = 4 + (stamp >= 19990901 ? 8 : 0) + 32 + 4;
    int32_t fonts = 0;
    std::memcpy(&fonts, section.data() + table, 4);
    return table + 4 + static_cast<size_t>(fonts) * (stamp >= 20170930 ? 80 : 48);
}

// The record count is the last word of the fixed part, directly before the number of fonts: at
// offset 44, or 36 for stamps before 19990901. It must change together with RecordsStart.
int32_t AnnouncedCount(const std::vector<uint8_t>& section, uint32_t stamp)
{
    int32_t n = 0;
    std::memcpy(&n, section.data() + 4 + (stamp >= 19990901 ? 8 : 0) + 32, 4);
    return n;
}

std::vector<uint8_t> WriteSection(CKRsVtGrp& g, uint32_t stamp)
{
    // The stamp is set in the group itself, which decides the format written and stays set after
    // the call.
    g.header.version = stamp;
    MemoryStream s;
    EXPECT_EQ(g.WriteGroup(s), 1);
    return s.data();
}

} // namespace

// Writing a dimension as plain records is checked with a line on either side of it, so records
// that are missing, surplus or out of place would shift what follows. The stamps cover each form
// of the header, both text encodings and the limits on layer and pen.
TEST_F(DimFile, PlainRecordsForOldStampsByteForByte)
{
    for (uint32_t stamp : {19980918u, 20170929u, 20200720u, 20220805u, 20230720u, 20230721u}) {
        SCOPED_TRACE(stamp);
        // Emptied for each stamp, so that the dimension's font is entry 0 again and not one left
        // from the round before.
        GlobalFontTable.entries.clear();
        CKRsVtGrp g;
        auto* a = AppendTo(g, std::make_unique<CKRVLine>());
        a->end = {1, 0};
        CKRVDiml* d = AddHandMadeDimension(g);
        auto* b = AppendTo(g, std::make_unique<CKRVLine>());
        b->end = {0, 1};

        const std::vector<uint8_t> section = WriteSection(g, stamp);
        SaveFuzzSeed(section, stamp, "plain-" + std::to_string(stamp));
        EXPECT_EQ(AnnouncedCount(section, stamp), 2 + kHandMadeRecords);
        // The text's font went into the table of the file as its entry 0.
        ASSERT_EQ(GlobalFontTable.Count(), 1);
        EXPECT_EQ(d->m_nOldFontIndex, 0);

        // Draw order: the lines take positions 0 and 1, the dimension 2;
        // at the stamp that numbers them, its plain records follow from 3.
        PlainRecords want{stamp, 70, 40, 6, Bytes()};
        // Takes layer and pen from `want` at the moment of the call, so they are switched to 0
        // before each plain line and back for the dimension.
        auto line = [&](const CKRVLine& l, int32_t position) {
            want.Header(1, position);
            want.b.U32(0).I32(0).I32(0).Pt(l.start.x, l.start.y).Pt(l.end.x, l.end.y).F64(0);
        };
        const bool numbered = stamp == 20230721;
        want.layer = want.pen = 0;
        line(*a, 0);
        want.layer = 70;
        want.pen = 40;
        // At the numbering stamp the text keeps the dimension's own position, 2, and the ten other
        // records get 3 to 12. The text is still the last of them in the file.
        ExpectHandMadeRecords(want, *d, g, numbered ? 3 : -1, 2);
        want.layer = want.pen = 0;
        line(*b, 1);
        // The closing word of the section, straight after the last record.
        want.b.I32(199604);
        const std::vector<uint8_t> records(
            section.begin() + static_cast<std::ptrdiff_t>(RecordsStart(section, stamp)),
            section.end());
        EXPECT_EQ(records, want.b.data);

        // The reader finds every record announced, in its drawing place.
        CKRsVtGrp back;
        back.header.version = stamp;
        MemoryStream in(section);
        ASSERT_EQ(back.ReadGroup(in), 1);
        ASSERT_EQ(back.Count(), 2 + kHandMadeRecords);
        // The first line is entity 0 and the ten strokes are 1 to 10, so the text is number 11 and
        // the second line comes after it.
        EXPECT_EQ(back.At(kHandMadeRecords)->GetType(), kTypeText);
    }
}

TEST_F(DimFile, OwnRecordOrPlainRecordsByStamp)
{
    struct Case {
        int32_t type;
        uint8_t style;
        uint32_t stamp;
        bool own;
    } cases[] = {
        {kTypeDimLinear, 0, 20200720, false},   {kTypeDimLinear, 0, 20200721, true},
        {kTypeDimLinear, 3, 20230721, false},   {kTypeDimLinear, 4, 20230721, false},
        {kTypeDimLinear, 3, 20230722, true},    {kTypeDimRadius, 10, 20210908, false},
        {kTypeDimRadius, 10, 20210909, true},   {kTypeDimDiameter, 12, 20210908, false},
        {kTypeDimDiameter, 12, 20210909, true}, {kTypeDimAngular, 8, 20220805, false},
        {kTypeDimAngular, 8, 20220806, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << int(c.style) << " " << c.stamp);
        CKRsVtGrp g;
        auto d = MakeKind(c.type);
        d->m_nDimStyle = c.style;
        d->m_strText = u"7";
        // With a single line as its piece, a dimension written plainly comes back as exactly two
        // entities, the line and the text. Written as its own record it is one.
        d->m_pSubEnts = std::make_unique<CMxSubEntList>();
        ASSERT_EQ(d->m_pSubEnts->AddLine(0, {0, 0}, {1, 1}, 0), 1);
        CKRVDim* dim = AppendTo(g, std::move(d));
        EXPECT_EQ(dim->WritesOwnRecord(c.stamp), c.own);
        const std::vector<uint8_t> section = WriteSection(g, c.stamp);
        CKRsVtGrp back;
        back.header.version = c.stamp;
        MemoryStream in(section);
        ASSERT_EQ(back.ReadGroup(in), 1);
        if (c.own) {
            ASSERT_EQ(back.Count(), 1);
            EXPECT_EQ(back.At(0)->GetType(), c.type);
        } else {
            ASSERT_EQ(back.Count(), 2);
            EXPECT_EQ(back.At(0)->GetType(), kTypeLine);
            EXPECT_EQ(back.At(1)->GetType(), kTypeText);
        }
    }
}

TEST_F(DimFile, CountMatchesRecordsWithoutPiecesOrDocument)
{
    // No active document, no pieces built yet, an empty text: whatever the
    // kind makes of its pieces, the section reads back with exactly the
    // records it announced, the text last.
    SetActiveDocumentLookup(nullptr);
    for (int32_t type : {kTypeDimLinear, kTypeDimAngular, kTypeDimRadius, kTypeDimDiameter}) {
        for (uint32_t stamp : {20031125u, 20200720u, 20230721u}) {
            GlobalFontTable.entries.clear();
            CKRsVtGrp g;
            auto d = MakeKind(type);
            d->m_nDimStyle = type == kTypeDimLinear ? 3 : type == kTypeDimAngular ? 8 : 12;
            if (type == kTypeDimLinear) {
                auto& l = static_cast<CKRVDiml&>(*d);
                l.m_ptDef2 = l.m_ptFoot2 = l.m_ptLine2 = {20, 0};
            }
            CKRVDim* dim = AppendTo(g, std::move(d));
            // There are plain records to count just where the kind has no record of its own at
            // this stamp, so the other combinations are passed over.
            if (dim->WritesOwnRecord(stamp))
                continue;
            const std::vector<uint8_t> section = WriteSection(g, stamp);
            CKRsVtGrp back;
            back.header.version = stamp;
            MemoryStream in(section);
            ASSERT_EQ(back.ReadGroup(in), 1) << type << " " << stamp;
            // The writer states the number before the records follow. If the two disagreed, the
            // reader would stop early or take the closing word for a record.
            EXPECT_EQ(back.Count(), AnnouncedCount(section, stamp));
            ASSERT_GE(back.Count(), 1);
            EXPECT_EQ(back.At(back.Count() - 1)->GetType(), kTypeText);
        }
    }
}

// ---------------------------------------------------------------- whole section

namespace {

// One laid-out dimension of every kind, with records filled as above.
void AddSampleDimensions(CKRsVtGrp& g)
{
    // One case for each kind, taken from the table whose records survive a read unchanged.
    for (const OwnCase& c : {kOwnCases[0], kOwnCases[3], kOwnCases[4], kOwnCases[5]}) {
        auto d = MakeKind(c.type);
        Bytes ignored;
        FillKindRecord(*d, ignored);
        FillAttributes(*d, c.style);
        // Small enough to lie within the old limits on layer and pen, so they come back as they
        // were at the stamps that store them.
        d->layer = 3;
        d->pen = 5;
        d->status = 0;
        AppendTo(g, std::move(d));
    }
}

} // namespace

TEST_F(DimFile, SectionOfEveryKindRoundTripsAtEveryStamp)
{
    for (uint32_t stamp : kSectionStamps) {
        SCOPED_TRACE(stamp);
        CKRsVtGrp g;
        for (auto& e : MakeSampleEntities())
            ASSERT_GT(g.AppendEntity(std::move(e), 1), 0);
        // Added after the other entities, so the dimensions are the last four of the group, which
        // the loop below depends on.
        AddSampleDimensions(g);
        const std::vector<uint8_t> bytes = WriteSection(g, stamp);
        SaveFuzzSeed(bytes, stamp, "dims-" + std::to_string(stamp));

        CKRsVtGrp back;
        back.header.version = stamp;
        MemoryStream in(bytes);
        ASSERT_EQ(back.ReadGroup(in), 1);
        EXPECT_EQ(back.Count(), AnnouncedCount(bytes, stamp));
        // Each dimension written as its own record comes back with every
        // stored field; the others left plain records only.
        std::vector<const CKRVDim*> own, read;
        for (int i = g.Count() - 4; i < g.Count(); ++i)
            if (static_cast<const CKRVDim*>(g.At(i))->WritesOwnRecord(stamp))
                own.push_back(static_cast<const CKRVDim*>(g.At(i)));
        for (int i = 0; i < back.Count(); ++i)
            if (back.At(i)->IsDimension())
                read.push_back(static_cast<const CKRVDim*>(back.At(i)));
        ASSERT_EQ(read.size(), own.size());
        for (size_t i = 0; i < own.size(); ++i) {
            // Writing both again and comparing the bytes covers whatever fields the record stores
            // at this stamp, without listing them.
            EXPECT_EQ(WriteOwn(*read[i], stamp), WriteOwn(*own[i], stamp)) << i;
            EXPECT_EQ(read[i]->layer, 3);
        }
        const size_t dims = read.size();
        // In front of `::` the name can mean just a namespace or a type, so the loop variable of
        // the same name does not get in the way.
        if (stamp == stamp::kCurrent) {
            EXPECT_EQ(dims, 4u);
            // Written again, only the extent of the header may differ
            // (dimensions lay themselves out anew).
            const std::vector<uint8_t> again = WriteSection(back, stamp);
            // The same offset is used for both sections, so the font table must also come out with
            // the same number of entries the second time.
            const size_t records = RecordsStart(bytes, stamp);
            EXPECT_EQ(std::vector<uint8_t>(again.begin() + static_cast<std::ptrdiff_t>(records),
                                           again.end()),
                      std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(records),
                                           bytes.end()));
        }
    }
}

TEST_F(DimFile, FontRecordOfTheDimensionText)
{
    struct Case {
        double height, width, cell;
        tagDVT2D dir;
        uint8_t flags;
        int widthOption;
        int32_t wantHeight, wantWidth, wantEscapement, wantWeight;
        uint8_t wantItalic;
    } cases[] = {
        {5, 5, 0.25, {1, 0}, 0, 0, -20, 0, 0, 400, 0},
        {5, 5, 0.25, {-1, 0}, 1, 1, -20, 10, 1800, 700, 0},
        {3, 2, 0.15, {1, 0}, 2, 1, -20, 6, 0, 400, 1},
        {0.01, 1, 0.15, {std::nan(""), 0}, 3, 0, -1, 0, 0, 700, 1}, // no size, no direction
    };
    for (const Case& c : cases) {
        Options().CharWidthOption = c.widthOption;
        CMxFont f;
        f.m_dHeight = c.height;
        f.m_dWidth = c.width;
        f.m_vTextDir = c.dir;
        f.m_bFontFlags = c.flags;
        const LogFont lf = LogFontFromDimFont(c.cell, f, u"Arial");
        EXPECT_EQ(lf.height, c.wantHeight) << c.height;
        EXPECT_EQ(lf.width, c.wantWidth) << c.height;
        EXPECT_EQ(lf.escapement, c.wantEscapement) << c.height;
        EXPECT_EQ(lf.weight, c.wantWeight) << c.height;
        EXPECT_EQ(lf.italic, c.wantItalic) << c.height;
        EXPECT_EQ(lf.face(), u"Arial");
        EXPECT_EQ(MeasureFontTemplate(), lf); // the measuring record is the one set
    }
    // A dimension's font goes into the table once.
    auto d = MakeLinear(10);
    d->m_dHeight = 4;
    // The second call must find the entry made by the first and return the same index instead of
    // adding another.
    EXPECT_EQ(d->RegisterTextFont(), 0);
    EXPECT_EQ(d->RegisterTextFont(), 0);
    EXPECT_EQ(GlobalFontTable.Count(), 1);
}

namespace {

// The plain records a sub-element list stands for, by type code, counted
// from the pieces themselves: lines one each, arcs and circles when their
// radius is not nil, open arrows two strokes, ticks one, dots a circle,
// polygons a line per side; then the text.
std::multiset<int32_t> PlainTypesOf(const CMxSubEntList& list)
{
    std::multiset<int32_t> types;
    for (int i = 0; i < list.Count(); ++i) {
        const CMxSubEnt* e = list.At(i);
        // A slot without a piece gives no record.
        if (!e)
            continue;
        DBox box;
        switch (e->GetType()) {
        case kTypeSubLine: types.insert(kTypeLine); break;
        case kTypeSubArc:
        case kTypeSubCirc:
            // A circle's box is twice its radius wide, so 2e-6 stands for a radius of 1e-6.
            // Anything smaller counts as nil.
            if (e->GetBoundingBox(box) && box.maxX - box.minX > 2e-6)
                types.insert(e->GetType() == kTypeSubArc ? kTypeArc : kTypeCircle);
            break;
        case kTypeSubTerm: {
            const auto& t = static_cast<const CKMxSubTerm&>(*e);
            if (t.kind == 1)
                types.insert({kTypeLine, kTypeLine});
            else if (t.kind == 2)
                types.insert(kTypeLine);
            else if (t.kind == 3 || t.kind == 4)
                types.insert(kTypeCircle);
            break;
        }
        case kTypeSubPoly:
            // Starts at 1 because a polygon of n points is open and has n - 1 sides: three points
            // give two lines.
            for (size_t k = 1; k < static_cast<const CKMxSubPoly&>(*e).points.size(); ++k)
                types.insert(kTypeLine);
            break;
        default: break;
        }
    }
    // Added whatever the pieces are, since a dimension written plainly ends with its text.
    types.insert(kTypeText);
    return types;
}

} // namespace

// The kinds laid out by their own rules, at the last stamp that does not
// know them: the file holds the records their pieces stand for.
TEST_F(DimFile, LaidOutKindsWritePlainRecordsOfTheirPieces)
{
    // Arms along the two axes with the arc at radius 20, between (0, 20) and (20, 0).
    auto angular = std::make_unique<CKRVDima>();
    angular->m_nDimStyle = 8;
    angular->m_nDecimals = 1;
    angular->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
    angular->m_nTerm1 = angular->m_nTerm2 = 1;
    angular->m_dGap = 1;
    angular->m_dOverrun = 2;
    angular->m_dTermSize1 = angular->m_dTermSize2 = 3;
    angular->m_ptArm1 = {0, 30};
    angular->m_ptArm2 = {30, 0};
    angular->m_ptArcStart = {0, 20};
    angular->m_ptArcEnd = {20, 0};
    auto radius = std::make_unique<CKRVDimr>();
    radius->m_nDimStyle = 10;
    radius->m_nTerm1 = 1;
    radius->m_dTermSize = 3;
    radius->m_ptOnCircle = radius->m_ptArcExtStart = {10, 0};
    radius->m_ptAnchor = radius->m_ptText = {20, 0};
    radius->m_vLeaderDir = {1, 0};
    auto diameter = std::make_unique<CKRVDimd>();
    diameter->m_nDimStyle = 13;
    diameter->m_nTerm1 = diameter->m_nTerm2 = 1;
    diameter->m_dTermSize = 3;
    diameter->m_ptOnCircle = diameter->m_ptArcExtStart = diameter->m_ptArcExtStart2 = {10, 0};
    diameter->m_ptAnchor = diameter->m_ptText = {5, 0};
    diameter->m_vLeaderDir = {1, 0};

    struct Case {
        std::unique_ptr<CKRVDim> dim;
        uint32_t stamp;
        // Without a lower limit, a layout that made hardly any pieces would pass, as the file
        // would then agree with an almost empty list.
        size_t atLeast; // records besides the text
    };
    Case cases[] = {{std::move(angular), 20220805u, 5},
                    {std::move(radius), 20210908u, 3},
                    {std::move(diameter), 20210908u, 5}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.dim->GetType());
        GlobalFontTable.entries.clear();
        CKRsVtGrp g;
        // The group takes the dimension over and leaves the pointer in the case empty, so from
        // here on the raw pointer is used. The trace above reads the type while the case still
        // holds it.
        CKRVDim* dim = AppendTo(g, std::move(c.dim));
        dim->m_strText = u"A";
        // No points are passed, so the layout starts from the fields set above. The pieces are
        // there once the extent has been asked for.
        dim->SetDefiningPoints(&g, nullptr, 1);
        dim->GetExtent(nullptr, &g);
        ASSERT_TRUE(dim->m_pSubEnts);
        ASSERT_FALSE(dim->WritesOwnRecord(c.stamp));
        // One later is the first stamp with a record of its own, which shows that the case sits
        // right at the border.
        EXPECT_TRUE(dim->WritesOwnRecord(c.stamp + 1));
        // Taken before the section is written, from the pieces of the layout just made.
        const std::multiset<int32_t> want = PlainTypesOf(*dim->m_pSubEnts);
        EXPECT_GE(want.size(), c.atLeast + 1);

        const std::vector<uint8_t> section = WriteSection(g, c.stamp);
        EXPECT_EQ(AnnouncedCount(section, c.stamp), static_cast<int32_t>(want.size()));
        CKRsVtGrp back;
        back.header.version = c.stamp;
        MemoryStream in(section);
        ASSERT_EQ(back.ReadGroup(in), 1);
        std::multiset<int32_t> got;
        for (int32_t i = 0; i < back.Count(); ++i)
            got.insert(back.At(i)->GetType());
        // Types are compared without regard to order, but with their number: a stroke written
        // twice or left out makes the sets differ.
        EXPECT_EQ(got, want);
    }
}

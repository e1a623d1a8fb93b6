// Dimension selection and editing through the view: the radius and
// diameter line grabbed and turned about the centre against points worked
// out by hand, the curve choice between two arcs of one circle, the
// selection gestures left to object selection, the prompts, and one undo
// step that gives the drawing back byte for byte.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50). Snapping is off, so the points are the cursor's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_sel_dim.h"
#include "operations/select/op_sel_obj.h"
#include "resources/command_ids.h"
#include "tests/operations/dimensions/sel_dim_bench.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr double kEps = 1e-9;
const tagDVT2D kCentre{100, 50};

#define EXPECT_PT(actual, ex, ey)                                                                  \
    do {                                                                                           \
        const tagDVT2D a_ = (actual);                                                              \
        EXPECT_NEAR(a_.x, (ex), kEps) << #actual;                                                  \
        EXPECT_NEAR(a_.y, (ey), kEps) << #actual;                                                  \
    } while (0)

// A dimension of the circle about kCentre with radius 20, its circle point
// on the right and its dimension line ending at `anchor` on the x axis.
template <class Kind>
std::unique_ptr<Kind> MakeRadial(int code, double anchor)
{
    auto d = std::make_unique<Kind>();
    d->m_nDimStyle = static_cast<uint8_t>(code);
    d->m_nTerm1 = 1;
    d->m_dTermSize = 3;
    d->m_dLineExt = 6;
    d->m_dGap = 1;
    d->m_dOverrun = 2;
    d->m_dHeight = 3;
    d->m_ptCentre = kCentre;
    d->m_ptOnCircle = {120, 50};
    d->m_ptAnchor = d->m_ptText = {kCentre.x + anchor, 50};
    d->m_ptArcExtStart = d->m_ptOnCircle;
    d->m_vLeaderDir = {1, 0};
    return d;
}

using SelDim = SelDimBench;

TEST_F(SelDim, NothingSelectedRefusesToStart)
{
    Add(MakeRadial<CKRVDimr>(10, 12));
    VCKOpSelDim op;
    EXPECT_EQ(op.Begin(&Doc(), CMD_SELECT_DIMENSIONS, 0), 0);
}

TEST_F(SelDim, GrabbedLineTurnsAboutTheCentre)
{
    // Dragged off its line and clicked at a point, the dimension turns
    // about the centre until its line points there: the circle point at
    // radius 20 and the line's end at its old distance 12 from the centre.
    struct Case {
        const char* name;
        bool diameter;
        tagDVT2D to;
        tagDVT2D p1, p2;
    } const cases[] = {
        {"radius up", false, {100, 30}, {100, 30}, {100, 38}},
        {"radius left", false, {60, 50}, {80, 50}, {88, 50}},
        {"radius diagonal",
         false,
         {130, 80},
         {100 + 20 / std::sqrt(2.0), 50 + 20 / std::sqrt(2.0)},
         {100 + 12 / std::sqrt(2.0), 50 + 12 / std::sqrt(2.0)}},
        {"diameter up", true, {100, 30}, {100, 30}, {100, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown(); // each case on a fresh bench
        SetUp();
        const int32_t index =
            c.diameter ? Add(MakeRadial<CKRVDimd>(13, 12)) : Add(MakeRadial<CKRVDimr>(10, 12));
        VCKOpSelDim* op = Start({index});
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->PickedIndex(), index);
        EXPECT_EQ(op->GetStepPickKind(), 1);
        const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch.path() / "a.tmd");
        ASSERT_EQ(Doc().SelectEntity(index), 1);
        const int32_t records = Doc().UndoManager().RecordCount();

        // Pressed on the line between the centre and its end at x = 112.
        bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(106, 50)}});
        EXPECT_EQ(op->PressState(), VCKOpSelDim::kLineGrabbed);
        EXPECT_EQ(op->GetStep(), 0);
        bench->Run(std::vector<BenchRow>{{BenchInput::Move, Mm(c.to.x, c.to.y)}});
        EXPECT_EQ(op->EditMode(), VCKOpSelDim::kMovingLine);
        EXPECT_EQ(op->GetStep(), 1);
        EXPECT_EQ(op->GetKeyInPrompt(), u"寸法線位置変更");
        EXPECT_EQ(op->GetStatusPrompt(), u"表示位置を指定してください。");
        EXPECT_EQ(op->GetOptionControls(), std::vector<int32_t>{101});
        EXPECT_EQ(op->GetStepPickKind(), 0);
        EXPECT_EQ(op->GetTitle(), u"寸法");
        ASSERT_NE(op->EditCopy(), nullptr);
        // The ghost already follows; the drawing does not yet.
        const tagDVT2D ghost = c.diameter
                                   ? static_cast<const CKRVDimd&>(*op->EditCopy()).m_ptOnCircle
                                   : static_cast<const CKRVDimr&>(*op->EditCopy()).m_ptOnCircle;
        EXPECT_PT(ghost, c.p1.x, c.p1.y);
        EXPECT_PT(c.diameter ? DimAt<CKRVDimd>(index).m_ptOnCircle
                             : DimAt<CKRVDimr>(index).m_ptOnCircle,
                  120, 50);
        bench->Run(std::vector<BenchRow>{{BenchInput::LeftUp, Mm(c.to.x, c.to.y)}});
        EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
        bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(c.to.x, c.to.y)},
                                         {BenchInput::LeftUp, Mm(c.to.x, c.to.y)}});
        EXPECT_EQ(op->EditMode(), VCKOpSelDim::kIdle);
        EXPECT_EQ(op->GetStep(), 0);
        EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
        if (c.diameter) {
            EXPECT_PT(DimAt<CKRVDimd>(index).m_ptOnCircle, c.p1.x, c.p1.y);
            EXPECT_PT(DimAt<CKRVDimd>(index).m_ptAnchor, c.p2.x, c.p2.y);
            EXPECT_PT(DimAt<CKRVDimd>(index).m_ptCentre, 100, 50);
        } else {
            EXPECT_PT(DimAt<CKRVDimr>(index).m_ptOnCircle, c.p1.x, c.p1.y);
            EXPECT_PT(DimAt<CKRVDimr>(index).m_ptAnchor, c.p2.x, c.p2.y);
            EXPECT_PT(DimAt<CKRVDimr>(index).m_ptCentre, 100, 50);
        }
        EXPECT_TRUE(Doc().IsModified());
        ExpectUndoRedoBytes(Doc(), scratch.path() / "a.tmd", before);
    }
}

TEST_F(SelDim, PressesThatDoNotMoveTheLine)
{
    const int32_t radius = Add(MakeRadial<CKRVDimr>(10, 12));
    auto line = std::make_unique<CKRVCircle>();
    line->centre = {30, 30};
    line->radius = 5;
    const int32_t other = Add(std::move(line));

    // Pressed and let go on the line: highlighted meanwhile, nothing else.
    VCKOpSelDim* op = Start({radius});
    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch.path() / "b.tmd");
    ASSERT_EQ(Doc().SelectEntity(radius), 1);
    const int32_t records = Doc().UndoManager().RecordCount();
    bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(106, 50)}});
    EXPECT_EQ(op->PressState(), VCKOpSelDim::kLineGrabbed);
    EXPECT_EQ(op->GetKeyInPrompt(), u"1点目指定");
    EXPECT_EQ(op->GetStatusPrompt(), u"ゾーン1点目を指定してください。");
    bench->Run(
        std::vector<BenchRow>{{BenchInput::Move, Mm(107, 50)}, {BenchInput::LeftUp, Mm(107, 50)}});
    EXPECT_EQ(op->PressState(), 0);
    EXPECT_EQ(op->EditMode(), VCKOpSelDim::kIdle);
    EXPECT_EQ(Doc().selection.indices, std::vector<uint32_t>{uint32_t(radius)});
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
    EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch.path() / "b.tmd") == before);

    // The right button during the line move cancels it.
    bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(106, 50)},
                                     {BenchInput::Move, Mm(100, 20)},
                                     {BenchInput::LeftUp, Mm(100, 20)}});
    ASSERT_EQ(op->EditMode(), VCKOpSelDim::kMovingLine);
    bench->Run(std::vector<BenchRow>{{BenchInput::RightDown, Mm(100, 20)},
                                     {BenchInput::RightUp, Mm(100, 20)},
                                     {BenchInput::Move, Mm(90, 20)}});
    EXPECT_EQ(op->EditMode(), VCKOpSelDim::kIdle);
    EXPECT_EQ(op->GetStep(), 0);
    EXPECT_EQ(op->GetKeyInPrompt(), u"1点目指定");
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
    EXPECT_PT(DimAt<CKRVDimr>(radius).m_ptOnCircle, 120, 50);

    // With two entities selected the press is object selection's.
    TearDown();
    SetUp();
    ASSERT_EQ(Add(MakeRadial<CKRVDimr>(10, 12)), radius);
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {30, 30};
    circle->radius = 5;
    ASSERT_EQ(Add(std::move(circle)), other);
    op = Start({radius, other});
    bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(106, 50)}});
    EXPECT_EQ(op->PressState(), 0);
    EXPECT_EQ(op->GetStep(), 1); // the select operation's press
}

TEST_F(SelDim, ClickAndWindowSelectAsObjectSelection)
{
    const int32_t a = Add(MakeRadial<CKRVDimr>(10, 12));
    auto far = MakeRadial<CKRVDimr>(10, 12);
    far->m_ptCentre = {40, 50};
    far->m_ptOnCircle = {60, 50};
    far->m_ptAnchor = far->m_ptText = {52, 50};
    far->m_ptArcExtStart = far->m_ptOnCircle;
    const int32_t b = Add(std::move(far));
    VCKOpSelDim* op = Start({a});
    // A click on the other dimension's line selects it instead.
    bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(46, 50)},
                                     {BenchInput::LeftUp, Mm(46, 50)}});
    EXPECT_EQ(op->PressState(), 0);
    EXPECT_EQ(Doc().selection.indices, std::vector<uint32_t>{uint32_t(b)});
    // A window round both selects both.
    bench->Run(std::vector<BenchRow>{{BenchInput::Drag, Mm(20, 10), Mm(150, 90)}});
    EXPECT_EQ(Doc().selection.indices.size(), 2u);
}

TEST_F(SelDim, TwoCurvesUnderTheDimensionAskWhichOne)
{
    // The dimension's line ends on its circle point (120, 50), where a
    // quarter arc and the whole circle of the same centre and radius lie.
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = kCentre;
    arc->radius = 20;
    arc->start = {120, 50};
    arc->end = {100, 30};
    arc->direction = 0;
    const int32_t arcIndex = Add(std::move(arc));
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = kCentre;
    circle->radius = 20;
    const int32_t circleIndex = Add(std::move(circle));
    const int32_t dim = Add(MakeRadial<CKRVDimr>(10, 20));
    (void)arcIndex;
    VCKOpSelDim* op = Start({dim});
    const int32_t records = Doc().UndoManager().RecordCount();
    bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(106, 50)},
                                     {BenchInput::Move, Mm(100, 75)},
                                     {BenchInput::LeftUp, Mm(100, 75)},
                                     {BenchInput::LeftDown, Mm(100, 75)},
                                     {BenchInput::LeftUp, Mm(100, 75)}});
    EXPECT_EQ(op->GetStep(), 2);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
    EXPECT_PT(DimAt<CKRVDimr>(dim).m_ptOnCircle, 120, 50);
    // A click that hits no curve is ignored.
    bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(150, 90)},
                                     {BenchInput::LeftUp, Mm(150, 90)}});
    EXPECT_EQ(op->GetStep(), 2);
    // The circle alone at its bottom, (100, 70): placed through the first
    // click's point (100, 75), radius 20 straight down.
    bench->Run(std::vector<BenchRow>{{BenchInput::LeftDown, Mm(100, 70)},
                                     {BenchInput::LeftUp, Mm(100, 70)}});
    EXPECT_EQ(op->GetStep(), 0);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
    EXPECT_PT(DimAt<CKRVDimr>(dim).m_ptOnCircle, 100, 70);
    EXPECT_PT(DimAt<CKRVDimr>(dim).m_ptAnchor, 100, 70);
    (void)circleIndex;
}

TEST_F(SelDim, GripsOfLinearAndAngularDimensionsDragAsInObjectSelection)
{
    // A linear dimension from (20, 20) to (60, 20) with its line 10 below:
    // its second measured point dragged to (70, 20) measures 50.
    auto linear = std::make_unique<CKRVDiml>();
    linear->m_nDecimals = 1;
    linear->m_dHeight = 3;
    linear->m_nAnchor = 1;
    linear->m_ptDef1 = linear->m_ptFoot1 = {20, 20};
    linear->m_ptDef2 = linear->m_ptFoot2 = {60, 20};
    linear->m_ptLine1 = {20, 30};
    linear->m_ptLine2 = {60, 30};
    linear->m_dSpan = 10;
    ASSERT_EQ(linear->SetDefiningPoints(&Root(), nullptr, 1), 1);
    const int32_t l = Add(std::move(linear));
    VCKOpSelDim* op = Start({l});
    std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch.path() / "c.tmd");
    ASSERT_EQ(Doc().SelectEntity(l), 1);
    op->RebuildGrips(1, 0); // as the selection that led here left them
    bench->Run(std::vector<BenchRow>{{BenchInput::Move, Mm(60, 20)},
                                     {BenchInput::Drag, Mm(60, 20), Mm(70, 20)}});
    const auto& moved = DimAt<CKRVDiml>(l);
    EXPECT_PT(moved.m_ptDef1, 20, 20);
    EXPECT_PT(moved.m_ptDef2, 70, 20);
    EXPECT_NEAR(moved.GetMeasuredValue(0), 50, kEps);
    EXPECT_EQ(op->PressState(), 0);
    ExpectUndoRedoBytes(Doc(), scratch.path() / "c.tmd", before);

    // An angular dimension dragged by its grip 0 moves whole: (−30, 10).
    TearDown();
    SetUp();
    auto angular = std::make_unique<CKRVDima>();
    angular->m_nDimStyle = 8;
    angular->m_dHeight = 3;
    angular->m_ptVertex = {100, 60};
    // Measured counter-clockwise on the sheet from arm 1 to arm 2: 90°.
    angular->m_ptArm1 = {120, 60};
    angular->m_ptArm2 = {100, 40};
    angular->m_ptArcStart = {115, 60};
    angular->m_ptArcEnd = {100, 45};
    ASSERT_EQ(angular->SetDefiningPoints(&Root(), nullptr, 1, nullptr), 1);
    const int32_t a = Add(std::move(angular));
    op = Start({a});
    const tagDVT2D grip = DimAt<CKRVDima>(a).GripPoint();
    before = SavedDocumentBytes(Doc(), scratch.path() / "d.tmd");
    ASSERT_EQ(Doc().SelectEntity(a), 1);
    op->RebuildGrips(1, 0);
    bench->Run(std::vector<BenchRow>{
        {BenchInput::Move, Mm(grip.x, grip.y)},
        {BenchInput::Drag, Mm(grip.x, grip.y), Mm(grip.x - 30, grip.y + 10)}});
    const auto& shifted = DimAt<CKRVDima>(a);
    EXPECT_NEAR(shifted.m_ptVertex.x, 70, 1e-6);
    EXPECT_NEAR(shifted.m_ptVertex.y, 70, 1e-6);
    EXPECT_NEAR(shifted.m_ptArm1.x, 90, 1e-6);
    EXPECT_NEAR(shifted.m_ptArm1.y, 70, 1e-6);
    EXPECT_NEAR(shifted.GetMeasuredValue(0), 90, 1e-9);
    ExpectUndoRedoBytes(Doc(), scratch.path() / "d.tmd", before);
}

TEST_F(SelDim, PropertyPageServicesApplyToTheSelection)
{
    // Three radius dimensions with texts of their own.
    std::vector<int32_t> dims;
    for (double y : {20.0, 50.0, 80.0}) {
        auto d = MakeRadial<CKRVDimr>(10, 12);
        d->m_ptCentre.y = d->m_ptOnCircle.y = d->m_ptAnchor.y = d->m_ptText.y = y;
        d->m_ptArcExtStart = d->m_ptOnCircle;
        d->m_nDecimals = 1;
        d->m_strText = y == 20.0 ? u"A" : u"B";
        dims.push_back(Add(std::move(d)));
    }
    VCKOpSelDim* op = Start({dims[0], dims[1], dims[2]});
    EXPECT_EQ(op->GetPickedDimStyle(nullptr).m_dHeight, 3);

    // The value text to all three, one undo step; the operation stays.
    std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch.path() / "e.tmd");
    for (int32_t i : dims)
        ASSERT_EQ(Doc().SelectEntity(i), 1);
    op->ValueText() = u"R\uE08B";
    const int32_t records = Doc().UndoManager().RecordCount();
    EXPECT_NE(op->ApplyStyle(0), 0);
    for (int32_t i : dims)
        EXPECT_EQ(DimAt<CKRVDimr>(i).m_strText, u"R\uE08B") << i;
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_TRUE(bench->Frame().posted.empty());
    ExpectUndoRedoBytes(Doc(), scratch.path() / "e.tmd", before);

    // The decimals marked as given go to every selected dimension.
    before = SavedDocumentBytes(Doc(), scratch.path() / "f.tmd");
    for (int32_t i : dims)
        ASSERT_EQ(Doc().SelectEntity(i), 1);
    (void)op->GetPickedDimStyle(nullptr);
    op->DimAttr().nDecimals = 3;
    op->DimMask()[DimMask::kDecimals] = kMaskSelected;
    EXPECT_NE(op->ApplyStyle(1), 0);
    for (int32_t i : dims)
        EXPECT_EQ(DimAt<CKRVDimr>(i).m_nDecimals, 3) << i;
    ExpectUndoRedoBytes(Doc(), scratch.path() / "f.tmd", before);

    // With one dimension selected the apply ends the dimension selection.
    TearDown();
    SetUp();
    const int32_t one = Add(MakeRadial<CKRVDimr>(10, 12));
    op = Start({one});
    op->ValueText() = u"R5";
    EXPECT_NE(op->ApplyStyle(0), 0);
    EXPECT_EQ(DimAt<CKRVDimr>(one).m_strText, u"R5");
    EXPECT_EQ(bench->Frame().posted, std::vector<uint32_t>{ID_SELECT_ESCAPE});
}

} // namespace

namespace {

// The default style the style dialog leaves replaces the operation's
// records whole: every attribute, the text font block and both masks come
// from the defaults while the value text stays, and an apply then gives
// the selection the fields the default masks mark.
TEST_F(SelDim, LoadedDefaultStyleIsWhatTheApplyUses)
{
    std::vector<int32_t> dims;
    for (double y : {20.0, 60.0}) {
        auto d = MakeRadial<CKRVDimr>(10, 12);
        d->m_ptCentre.y = d->m_ptOnCircle.y = d->m_ptAnchor.y = d->m_ptText.y = y;
        d->m_ptArcExtStart = d->m_ptOnCircle;
        d->m_nDecimals = 1;
        dims.push_back(Add(std::move(d)));
    }
    VCKOpSelDim* op = Start({dims[0], dims[1]});
    (void)op->GetPickedDimStyle(nullptr);
    op->ValueText() = u"R\uE08B";

    DimStyleRecord attr{};
    attr.dExtGap = 1.5;
    attr.dDimDist = 7;
    attr.dTermSize = 2.5;
    attr.dOuterLineLen = 4;
    std::snprintf(attr.szScale, sizeof attr.szScale, "1/5");
    attr.nTerm1 = 3;
    attr.nDecimals = 2;
    attr.nStackRatio = 80;
    CMxFont text{};
    text.m_dHeight = 7;
    text.m_dWidth = 6;
    text.m_nFontIndex = 2;
    text.m_bFontFlags = 0x02;
    DimStyleMask attrMask{};
    attrMask[DimMask::kDecimals] = kMaskSelected;
    attrMask[DimMask::kTermSize] = kMaskNotApplicable;
    DimFontMask textMask{};
    textMask[3] = kMaskDiffers;
    op->LoadDefaultStyle(attr, text, attrMask, textMask);

    const DimStyleRecord& got = op->DimAttr();
    EXPECT_EQ(got.dExtGap, 1.5);
    EXPECT_EQ(got.dDimDist, 7);
    EXPECT_EQ(got.dTermSize, 2.5);
    EXPECT_EQ(got.dOuterLineLen, 4);
    EXPECT_STREQ(got.szScale, "1/5");
    EXPECT_EQ(got.nTerm1, 3);
    EXPECT_EQ(got.nDecimals, 2);
    EXPECT_EQ(got.nStackRatio, 80);
    EXPECT_EQ(op->DimMask(), attrMask);
    EXPECT_EQ(op->TextMask(), textMask);
    EXPECT_EQ(op->TextAttr().m_dHeight, 7);
    EXPECT_EQ(op->TextAttr().m_dWidth, 6);
    EXPECT_EQ(op->TextAttr().m_nFontIndex, 2);
    EXPECT_EQ(op->TextAttr().m_bFontFlags, 0x02);
    EXPECT_EQ(op->TextAttr().m_strText, u"R\uE08B");

    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch.path() / "d.tmd");
    for (int32_t i : dims)
        ASSERT_EQ(Doc().SelectEntity(i), 1);
    EXPECT_NE(op->ApplyStyle(1), 0);
    for (int32_t i : dims) {
        EXPECT_EQ(DimAt<CKRVDimr>(i).m_nDecimals, 2) << i;
        EXPECT_EQ(DimAt<CKRVDimr>(i).m_dTermSize, 3) << "not marked: " << i;
    }
    ExpectUndoRedoBytes(Doc(), scratch.path() / "d.tmd", before);
}

// The dimension being edited takes the applied font too, so that a drag
// after the apply does not put the old text size back.
TEST_F(SelDim, AppliedFontReachesTheDimensionBeingEdited)
{
    auto d = MakeRadial<CKRVDimr>(10, 12);
    d->m_dHeight = 3;
    const int32_t index = Add(std::move(d));
    VCKOpSelDim* op = Start({index});
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(Doc().SelectEntity(index), 1);
    (void)op->GetPickedDimStyle(nullptr);
    ASSERT_NE(op->EditCopy(), nullptr);
    ASSERT_EQ(op->EditCopy()->m_dHeight, 3);

    CMxFont text = op->TextAttr();
    text.m_dHeight = 5;
    DimFontMask textMask{};
    textMask[1] = kMaskSelected; // the height
    op->LoadDefaultStyle(op->DimAttr(), text, DimStyleMask{}, textMask);
    ASSERT_NE(op->ApplyStyle(1), 0);
    EXPECT_EQ(DimAt<CKRVDimr>(index).m_dHeight, 5);
    ASSERT_NE(op->EditCopy(), nullptr);
    EXPECT_EQ(op->EditCopy()->m_dHeight, 5);
}

} // namespace

// Entity kinds: the factory, defaults, clones and the base behaviour of the
// entity interface.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/draw_context.h"
#include "entities/earc.h"
#include "entities/factory.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/mparam.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_line.h"
#include "platform/math_constants.h"
#include "support/entity_fixtures.h"

TEST(Factory, MakesEveryKindItKnows)
{
    for (int32_t type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 101, 199604}) {
        std::unique_ptr<CKRsVt> e(CreateEntityByType(type));
        ASSERT_NE(e, nullptr) << type;
        EXPECT_EQ(e->GetType(), type);
        EXPECT_EQ(e->status, 0u);
        EXPECT_TRUE(IsZeroId(e->id));
    }
    // Dimensions come from their own library; 16, 17 and unknown codes
    // have no kind.
    for (int32_t type : {0, 11, 12, 13, 14, 16, 17, 18, 100, 999})
        EXPECT_EQ(CreateEntityByType(type), nullptr) << type;
    EXPECT_EQ(CreateEntityByType(101)->IsConstructionLine(), 1);
}

TEST(Factory, RegisteredMakersFillTheirCodesOnly)
{
    const EntityMaker makeLine = [] {
        return std::unique_ptr<CKRsVt>(std::make_unique<CKRVLine>());
    };
    EXPECT_FALSE(RegisterEntityMaker(9, makeLine));
    EXPECT_FALSE(RegisterEntityMaker(10, makeLine));
    ASSERT_TRUE(RegisterEntityMaker(12, makeLine));
    std::unique_ptr<CKRsVt> e(CreateEntityByType(12));
    EXPECT_NE(e, nullptr);
    (void)RegisterEntityMaker(12, nullptr); // not under test here
    EXPECT_EQ(CreateEntityByType(12), nullptr);
}

TEST(Kinds, Defaults)
{
    CKRVPolyLine p;
    EXPECT_EQ(p.VertexCount(), 0);
    EXPECT_EQ(p.open, 1);
    CKRVArc a;
    EXPECT_EQ(a.direction, 0);
    CKRVFill f;
    EXPECT_EQ(f.BoundaryCount(), 0);
}

TEST(Kinds, ClonesAreDeepAndKeepTheId)
{
    for (const auto& e : MakeSampleEntities()) {
        e->id = NewEntityId();
        std::unique_ptr<CKRsVt> copy(e->Clone());
        ASSERT_NE(copy, nullptr) << e->GetType();
        EXPECT_EQ(copy->id, e->id);
        EXPECT_EQ(Describe(*copy), Describe(*e));
        const std::string before = Describe(*e);
        copy->Move(1, 1);
        EXPECT_EQ(Describe(*e), before)
            << "moving the clone changed the source, type " << e->GetType();
    }
    CKRVFill f;
    for (int type : {1, 4}) {
        auto sub = std::make_unique<CKRVFillSub>();
        sub->patternType = type;
        sub->params.resize(static_cast<size_t>(FillPatternParamCount(type)));
        sub->vertices = {{0, 0}, {1, 0}, {0, 1}};
        f.boundaries.push_back(std::move(sub));
    }
    std::unique_ptr<CKRVFill> copy = CloneAs(f);
    EXPECT_EQ(copy->boundaries[0]->params.size(), 2u);
    EXPECT_EQ(copy->boundaries[1]->params.size(), 0u);
    EXPECT_NE(copy->boundaries[0]->vertices.data(), f.boundaries[0]->vertices.data());

    CKRVMparam m;
    CKRsVtGrp g;
    EXPECT_EQ(m.Clone(), nullptr);
    EXPECT_EQ(g.Clone(), nullptr);
}

TEST(Interface, SelectionBits)
{
    CKRVLine l;
    const struct {
        uint32_t status;
        int selected;
    } cases[] = {{0x10000, 1}, {0x1C000, 1}, {0xC000, 0}, {0, 0}};
    for (const auto& c : cases) {
        l.SetStatus(c.status);
        EXPECT_EQ(l.IsSelected(), c.selected) << std::hex << c.status;
    }
    l.SetStatus(0x4000);
    l.OrStatus(kStatusSelected);
    EXPECT_EQ(l.GetStatus(), 0x14000u);
    l.AndStatus(0xFFFEFFFF);
    EXPECT_EQ(l.GetStatus(), 0x4000u);
}

TEST(Interface, RotationAndMirrorAboutALine)
{
    const tagDVT2D b{10, 20};
    CKRVLine l;
    l.start = b;
    l.end = b + tagDVT2D{1, 0};
    const double q = kPi / 2;
    l.Rotate(b, std::cos(q), std::sin(q));
    EXPECT_NEAR(l.end.x, b.x, 1e-12);
    EXPECT_NEAR(l.end.y, b.y - 1, 1e-12);

    l.end = b + tagDVT2D{3, 2};
    l.MirrorAboutLine(b, 1, 0); // horizontal line through b
    EXPECT_NEAR(l.end.x, b.x + 3, 1e-12);
    EXPECT_NEAR(l.end.y, b.y - 2, 1e-12);
    l.end = b + tagDVT2D{3, 2};
    l.MirrorAboutLine(b, 0, 1); // vertical line through b
    EXPECT_NEAR(l.end.x, b.x - 3, 1e-12);
    EXPECT_NEAR(l.end.y, b.y + 2, 1e-12);

    CKRVCline c;
    c.first = {1, 2};
    c.second = {3, 5};
    c.MirrorAboutLine(b, 0, 1);
    c.Mirror(2, nullptr, {0, 0});
    EXPECT_EQ(c.first, (tagDVT2D{1, 2}));
    EXPECT_EQ(c.second, (tagDVT2D{3, 5}));
}

TEST(Interface, EveryKindAndPartIsDrawable)
{
    CKDrawContext ctx;
    std::vector<std::unique_ptr<CKRsVt>> all = MakeSampleEntities();
    all.push_back(std::make_unique<CKRsVtGrp>());
    all.push_back(std::make_unique<CKRVMparam>());
    for (const auto& e : all)
        for (int32_t part : {0, 1, 2, -1, 99})
            EXPECT_EQ(e->IsPartDrawable(ctx, part), 1) << e->GetType() << " part " << part;
}

TEST(Interface, EndPoints)
{
    // Every entity is destroyed before its ends are looked at: the ends
    // must be values of their own, not a view into the entity.
    auto curve = [](bool closed) {
        CKRVPolyLine through;
        through.vertices = {{0, 0}, {4, 3}, {8, 1}};
        through.open = closed ? 0 : 1;
        return std::unique_ptr<CKRsVt>(CreateNurbsFromCurve(through));
    };
    const struct {
        const char* kind;
        std::function<std::unique_ptr<CKRsVt>()> make;
        std::optional<EndPoints> want;
    } cases[] = {
        {"line",
         [] {
             auto l = std::make_unique<CKRVLine>();
             l->start = {1, 2};
             l->end = {3, 4};
             return std::unique_ptr<CKRsVt>(std::move(l));
         },
         EndPoints{{1, 2}, {3, 4}}},
        {"arc, either direction",
         [] {
             auto a = std::make_unique<CKRVArc>();
             a->radius = 5;
             a->start = {5, 0};
             a->end = {0, -5};
             a->direction = 1;
             return std::unique_ptr<CKRsVt>(std::move(a));
         },
         EndPoints{{5, 0}, {0, -5}}},
        {"elliptic arc",
         [] {
             auto a = std::make_unique<CKRVEarc>();
             a->a = 2;
             a->b = 1;
             a->start = {2, 0};
             a->end = {0, 1};
             return std::unique_ptr<CKRsVt>(std::move(a));
         },
         EndPoints{{2, 0}, {0, 1}}},
        {"line piece",
         [] {
             auto l = std::make_unique<CMxSubLine>();
             l->start = {-1, 7};
             l->end = {6, 7};
             return std::unique_ptr<CKRsVt>(std::move(l));
         },
         EndPoints{{-1, 7}, {6, 7}}},
        {"arc piece",
         [] {
             auto a = std::make_unique<CMxSubArc>();
             a->start = {3, 3};
             a->end = {9, 1};
             return std::unique_ptr<CKRsVt>(std::move(a));
         },
         EndPoints{{3, 3}, {9, 1}}},
        {"open spline", [&] { return curve(false); }, EndPoints{{0, 0}, {8, 1}}},
        {"closed spline", [&] { return curve(true); }, std::nullopt},
        {"polyline", [] { return std::unique_ptr<CKRsVt>(std::make_unique<CKRVPolyLine>()); },
         std::nullopt},
        {"circle", [] { return std::unique_ptr<CKRsVt>(std::make_unique<CKRVCircle>()); },
         std::nullopt},
        {"ellipse", [] { return std::unique_ptr<CKRsVt>(std::make_unique<CKRVOval>()); },
         std::nullopt},
        {"arrow", [] { return std::unique_ptr<CKRsVt>(std::make_unique<CKRVArrow>()); },
         std::nullopt},
        {"text", [] { return std::unique_ptr<CKRsVt>(std::make_unique<CKRVText>()); },
         std::nullopt},
        {"fill", [] { return std::unique_ptr<CKRsVt>(std::make_unique<CKRVFill>()); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<EndPoints> got = c.make()->GetEndPoints();
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.kind;
        if (got) {
            EXPECT_EQ(got->start, c.want->start) << c.kind;
            EXPECT_EQ(got->end, c.want->end) << c.kind;
        }
    }
}

// The multi-point correction: pairs clicked, typed, re-picked and dropped,
// the pair dialog's outcomes, the warp of the selected picture against a
// naive per-pixel model of the one-pair fan, its undo step and its failure.
#include "tests/operations/correct/correct_fixture.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_warping.h"
#include "operations/correct/op_m_warping.h"
#include "resources/command_ids.h"

namespace {

// One control point P moved to D with the image corners fixed: inside the
// fan triangle (corner a, corner b, P) a pixel p goes to p + λ·(D − P), λ
// its barycentric weight of P, in coordinates normalised to the image.
BitModel fanModel(const BitModel& m, gPoint P, gPoint D)
{
    const double W = m.columns, H = m.rows;
    const gPoint corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const gPoint p0{P.x / W, P.y / H}, d0{D.x / W, D.y / H};
    const auto cross = [](gPoint o, gPoint u, gPoint v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    BitModel r(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            if (!m.at(x, y))
                continue;
            const gPoint p{x / W, y / H};
            for (int k = 0; k < 4; ++k) {
                const gPoint a = corners[k], b = corners[(k + 1) % 4];
                const double whole = cross(a, b, p0);
                const double la = cross(b, p0, p) / whole, lb = cross(p0, a, p) / whole,
                             lp = cross(a, b, p) / whole;
                if (la < 0 || lb < 0 || lp < 0)
                    continue;
                const double u = (p.x + lp * (d0.x - p0.x)) * W;
                const double w = (p.y + lp * (d0.y - p0.y)) * H;
                r.at(std::min(uint32_t(u), m.columns - 1), std::min(uint32_t(w), m.rows - 1)) = 1;
                break;
            }
        }
    return r;
}

class Warping : public CorrectTest {
protected:
    void SetUp() override
    {
        CorrectTest::SetUp();
        Dialogs().Clear(DialogKind::Warping);
        Dialogs().Never(DialogKind::Warping);
        Dialogs().shown.clear();
        Load(0, drawSegments(kRows, kColumns,
                             {{300, 150, 700, 150},
                              {300, 150, 300, 350},
                              {420, 200, 620, 330},
                              {550, 120, 550, 380},
                              {100, 400, 900, 420}}));
        ASSERT_EQ(Doc().Layer(0).SelectWholeImage(0, 0), 1);
        ASSERT_EQ(bench->Install(MakeMWarping(ID_MODIFY_WARPING), ID_MODIFY_WARPING), 1);
    }
    void TearDown() override
    {
        Dialogs().Clear(DialogKind::Warping);
        Dialogs().shown.clear();
        CorrectTest::TearDown();
    }
    static ScriptedDialogHost& Dialogs() { return scriptedDialogHost(); }
    VCKOpMWarping& Op() { return static_cast<VCKOpMWarping&>(*bench->Manager().MainOperation()); }
    // A point typed in pixels (whole millimetre fifths), y up in mm.
    static BenchRow Px(gPoint p) { return Typed(p.x / kPpm, kRows / kPpm - p.y / kPpm); }
    void Answer(ScriptedDialogHost::Answer answer) { Dialogs().Queue(DialogKind::Warping, answer); }
    BitModel start()
    {
        return drawSegments(kRows, kColumns,
                            {{300, 150, 700, 150},
                             {300, 150, 300, 350},
                             {420, 200, 620, 330},
                             {550, 120, 550, 380},
                             {100, 400, 900, 420}});
    }
};

} // namespace

// One pair, typed: the picture follows the fan model, at magnification 1
// to the destination, at 0.5 half-way; the one undo step gives both
// states back byte for byte.
TEST_F(Warping, OnePairFollowsTheFanModel)
{
    const gPoint P{500, 250}, D{540, 270};
    struct Case {
        double magnification;
        gPoint reached;
    };
    for (const Case& k : {Case{1, D}, Case{0.5, {520, 260}}}) {
        SCOPED_TRACE(k.magnification);
        TearDown();
        SetUp();
        const Saved before = Save();
        ASSERT_EQ(Doc().Layer(0).SelectWholeImage(0, 0), 1); // the save ended it
        Run({Px(P), Px(D)});
        ASSERT_EQ(Op().Pairs().size(), 1u);
        Answer({{{"magnification", k.magnification}}});
        Run(RightClick());
        ASSERT_EQ(Dialogs().ShownCount(DialogKind::Warping), 1u);
        const BitModel expected = fanModel(start(), P, k.reached);
        const BitModel result = Picture(0);
        EXPECT_EQ(strays(result, expected), 0u);
        EXPECT_EQ(strays(expected, result), 0u);
        EXPECT_NE(result, start());
        EXPECT_EQ(Op().GetStep(), 0);
        EXPECT_TRUE(Op().Pairs().empty());

        const Saved after = Save();
        ASSERT_EQ(Undo().RecordCount(), 1);
        EXPECT_EQ(Undo().Current()->GetType(), 33);
        ASSERT_EQ(Undo().Undo(), 1);
        EXPECT_EQ(Save(), before);
        ASSERT_EQ(Undo().Redo(), 1);
        EXPECT_EQ(Save(), after);
    }
}

// A source above the picture: the warp refuses it, the user is told, the
// layer's picture stays as it was and no step is left.
TEST_F(Warping, RefusedWarpKeepsTheDocument)
{
    const Saved before = Save();
    ASSERT_EQ(Doc().Layer(0).SelectWholeImage(0, 0), 1); // the save ended it
    Run({Typed(50, 110), Typed(60, 90)});
    Answer({{}});
    Run(RightClick());
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"ラスタデータを変形できませんでした。"});
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Save(), before);
    EXPECT_EQ(Op().GetStep(), 0);
}

// Clicked pairs: a double click on empty picture adds a pair that stays;
// one on a pair's source picks it up so that the source follows the mouse
// and keeps its destination; the right click at step 1 drops only the
// pending pair; a 21st pair is refused; Cancel forgets them all.
TEST_F(Warping, PairInput)
{
    Run(Click(20, 20));
    EXPECT_EQ(Op().GetStep(), 1);
    EXPECT_EQ(Op().GetKeyInPrompt(), u"移動先点を指定");
    Run({{.input = BenchInput::Move, .at = Mm(30, 25)}});
    Run(Click(30, 25));
    ASSERT_EQ(Op().Pairs().size(), 1u);
    EXPECT_EQ(Op().Pairs()[0], (WarpPair{{20, 20}, {30, 25}}));

    Run({{.input = BenchInput::Move, .at = Mm(50, 40)},
         {.input = BenchInput::DoubleClick, .at = Mm(50, 40)}});
    ASSERT_EQ(Op().Pairs().size(), 2u);
    EXPECT_EQ(Op().Pairs()[1], (WarpPair{{50, 40}, {50, 40}}));
    EXPECT_EQ(Op().GetStep(), 0);

    // Pick pair 1 up by its source and put the source down elsewhere.
    Run({{.input = BenchInput::Move, .at = Mm(20, 20)},
         {.input = BenchInput::DoubleClick, .at = Mm(20, 20)}});
    EXPECT_EQ(Op().GetStep(), 1);
    EXPECT_TRUE(Op().Swapped());
    ASSERT_EQ(Op().Pairs().size(), 1u);
    Run({{.input = BenchInput::Move, .at = Mm(22, 21)}});
    Run(Click(22, 21));
    ASSERT_EQ(Op().Pairs().size(), 2u);
    EXPECT_EQ(Op().Pairs()[1], (WarpPair{{22, 21}, {30, 25}}));

    Run(Click(70, 70));
    EXPECT_EQ(Op().GetStep(), 1);
    Run(RightClick());
    EXPECT_EQ(Op().GetStep(), 0);
    EXPECT_EQ(Op().Pairs().size(), 2u) << "only the pending pair goes";

    for (int i = 2; i < 22; ++i)
        Run({Typed(5 + i, 50), Typed(6 + i, 50)});
    EXPECT_EQ(Op().Pairs().size(), 20u);
    Run({Typed(90, 50)});
    EXPECT_EQ(Op().GetStep(), 0) << "a 21st pair is not begun";

    const Saved before = Save();
    Answer({{}, kIdCancel});
    Run(RightClick());
    EXPECT_TRUE(Op().Pairs().empty());
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Save(), before);
    EXPECT_EQ(Op().OnRButtonDown(0, {}, &bench->View()), 0) << "no pairs: the operation may end";
}

// "原点移動", then a click at (10, 20): the dialog shows the pairs from
// there, y up; OK warps with the absolute pairs, as without the origin.
TEST_F(Warping, OriginMoveThenWarp)
{
    const gPoint P{500, 250}, D{540, 270};
    Run({Px(P), Px(D)});
    Answer({{}, kIdCancel, {"origin"}});
    Run(RightClick());
    EXPECT_TRUE(Op().OriginMode());
    EXPECT_EQ(Op().GetStep(), 0);
    Answer({{}});
    Run(Click(10, 20));
    ASSERT_EQ(Dialogs().ShownCount(DialogKind::Warping), 2u);
    const auto& relative = Dialogs().Shown<CDlgWarping>(DialogKind::Warping, 1);
    ASSERT_EQ(relative.Rows().size(), 1u);
    EXPECT_EQ(relative.Rows()[0].existing, u"90.000000, -30.000000");
    EXPECT_EQ(relative.Rows()[0].destination, u"98.000000, -34.000000");
    EXPECT_FALSE(Op().OriginMode());
    const BitModel result = Picture(0);
    const BitModel expected = fanModel(start(), P, D);
    EXPECT_EQ(strays(result, expected), 0u);
    EXPECT_EQ(strays(expected, result), 0u);
    EXPECT_EQ(Undo().RecordCount(), 1);
}

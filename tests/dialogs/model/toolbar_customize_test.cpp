// The customise dialog's model: what OK applies after each kind of edit,
// against hand-written expectations.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/model/toolbar_customize.h"

namespace {

// Runs the customise dialog's model through a table of edits and compares what it would apply,
// then reads its live state directly. Each table row starts from the same three toolbars: 140 and
// 146 shown, 149 hidden, bars not fixed, large icons. Edits address toolbars by their index in
// this list, while the applied result names them by id, so the order here gives the indexes in the
// rows their meaning.
ToolbarCustomizeState threeBars()
{
    ToolbarCustomizeState state;
    state.toolbars = {{140, u"編集ツールバー", true},
                      {146, u"計測ツールバー", true},
                      {149, u"回転コピーツールバー", false}};
    state.fixedPosition = false;
    state.iconKind = ToolbarIconKind::Large;
    return state;
}

using Kind = ToolbarIconKind;

TEST(ToolbarCustomize, ApplyListsOnlyWhatChanged)
{
    // The expected lists are filled in the order reset, toggle, fixed position, icon size; an
    // empty entry means that part is left alone.
    struct Case {
        const char* name;
        std::function<void(ToolbarCustomize&)> edit;
        ToolbarCustomizeApply expected;
    };
    const Case cases[] = {
        {"nothing", [](ToolbarCustomize&) {}, {}},
        {"hide and show",
         [](ToolbarCustomize& m) {
             // Toggle carries ids without a direction: 146 goes from shown to hidden and 149 from
             // hidden to shown, yet both land in the same list.
             m.SetShown(1, false);
             m.SetShown(2, true);
         },
         {{}, {146, 149}, {}, {}}},
        {"hidden and shown back",
         [](ToolbarCustomize& m) {
             m.SetShown(0, false);
             m.SetShown(0, true);
         },
         {}},
        {"fixed on", [](ToolbarCustomize& m) { m.SetFixedPosition(true); }, {{}, {}, true, {}}},
        {"fixed on and off again",
         [](ToolbarCustomize& m) {
             m.SetFixedPosition(true);
             m.SetFixedPosition(false);
         },
         {}},
        {"extra large",
         [](ToolbarCustomize& m) { m.SetIconKind(Kind::ExtraLarge); },
         {{}, {}, {}, Kind::ExtraLarge}},
        {"same size", [](ToolbarCustomize& m) { m.SetIconKind(Kind::Large); }, {}},
        {"reset one", [](ToolbarCustomize& m) { m.ResetOne(1); }, {{146}, {}, {}, {}}},
        {"reset all and small",
         [](ToolbarCustomize& m) {
             m.ResetAll();
             m.SetIconKind(Kind::Small);
         },
         {{140, 146, 149}, {}, {}, Kind::Small}},
        {"past the list",
         [](ToolbarCustomize& m) {
             m.ResetOne(3);
             m.SetShown(3, false);
         },
         {}},
        {"a toolbar made meanwhile applies nothing of its own",
         [](ToolbarCustomize& m) {
             m.AddToolbar({59432, u"mine", true});
         },
         {}},
        {"a toolbar made, then hidden",
         [](ToolbarCustomize& m) {
             // The new toolbar goes to the end, so after indexes 0 to 2 it is reached as index 3,
             // which the row "past the list" shows to be ignored without it.
             m.AddToolbar({59432, u"mine", true});
             m.SetShown(3, false);
             m.ResetOne(3);
         },
         {{59432}, {59432}, {}, {}}},
        {"a toolbar deleted takes its edits along",
         [](ToolbarCustomize& m) {
             m.SetShown(1, false);
             m.ResetOne(2);
             // Removing 146 drops its pending toggle and moves 149 from index 2 to 1, but the
             // reset marked for 149 stays with it. Index 7 matches no toolbar and changes nothing.
             m.RemoveToolbar(1);
             m.RemoveToolbar(7);
         },
         {{149}, {}, {}, {}}},
        {"everything",
         [](ToolbarCustomize& m) {
             m.SetShown(0, false);
             m.ResetOne(2);
             m.SetFixedPosition(true);
             m.SetIconKind(Kind::Small);
         },
         {{149}, {140}, true, Kind::Small}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each row keeps one row's edits out of the next.
        ToolbarCustomize model(threeBars());
        c.edit(model);
        const ToolbarCustomizeApply apply = model.Apply();
        EXPECT_EQ(apply.reset, c.expected.reset);
        EXPECT_EQ(apply.toggle, c.expected.toggle);
        EXPECT_EQ(apply.fixedPosition, c.expected.fixedPosition);
        EXPECT_EQ(apply.iconKind, c.expected.iconKind);
    }
}

TEST(ToolbarCustomize, StateFollowsTheEdits)
{
    ToolbarCustomize model(threeBars());
    ASSERT_EQ(model.Count(), 3u);
    model.SetShown(2, true);
    model.ResetOne(0);
    EXPECT_TRUE(model.State().toolbars[2].shown);
    EXPECT_EQ(model.State().toolbars[1].title, u"計測ツールバー");
    EXPECT_TRUE(model.IsReset(0));
    EXPECT_FALSE(model.IsReset(1));
    // Asking about an index past the end answers false instead of failing.
    EXPECT_FALSE(model.IsReset(3));
}

} // namespace

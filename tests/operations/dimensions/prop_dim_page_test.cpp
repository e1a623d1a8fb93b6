// The object panel's dimension page over the dimension selection (command
// 33390 while it is the main operation): its buttons open the style dialog
// and the value text dialog, the sheet's OK has the operation apply what
// they gave under the sheet's one undo record, undone to the byte; what a
// cancel leaves, and the page's buttons without the dimension selection.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_dim_style.h"
#include "dialogs/model/dlg_dim_text.h"
#include "dialogs/model/prop_sheet.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_radial.h"
#include "operations/dimensions/op_sel_dim.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/operations/dimensions/sel_dim_bench.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class PropDimPage : public SelDimBench {
protected:
    void SetUp() override
    {
        setSettingsFolder(settings.path());
        previousHost = installDialogHost(&host);
        SelDimBench::SetUp();
        savedDefaults = DefaultDimStyle();
    }
    void TearDown() override
    {
        DefaultDimStyle() = savedDefaults;
        SelDimBench::TearDown();
        installDialogHost(previousHost);
        setSettingsFolder({});
    }
    // Command 33390 with the sheet's answer.
    void Property(Answer answer)
    {
        host.Queue(DialogKind::PropSheet, std::move(answer));
        ASSERT_TRUE(bench->Manager().OnManagerCommand(ID_EDIT_PROPERTY));
    }
    std::vector<uint8_t> Saved() { return SavedDocumentBytes(Doc(), scratch.path() / "s.tmd"); }
    void Select(std::initializer_list<int32_t> indices)
    {
        for (int32_t i : indices)
            ASSERT_EQ(Doc().SelectEntity(i), 1);
    }
    std::vector<std::string> Pages() const
    {
        std::vector<std::string> prefixes;
        for (const auto& page : host.Shown<CDlgPropMain>(DialogKind::PropSheet).Pages())
            prefixes.push_back(page->Prefix());
        return prefixes;
    }

    ScratchFolder settings;
    ScriptedDialogHost host;
    DialogHost* previousHost = nullptr;
    DimStyleDefaults savedDefaults;
};

} // namespace

// A value text given for one dimension: the page's box turns on, OK
// writes the text in one step of the sheet's, the dimension selection
// ends, and undo gives the drawing back byte for byte.
TEST_F(PropDimPage, AValueTextIsAppliedAsOneStep)
{
    const int32_t one = Add(MakeRadius(50));
    (void)Start({one});
    const std::vector<uint8_t> before = Saved();
    Select({one});
    const int32_t records = Doc().UndoManager().RecordCount();
    host.Queue(DialogKind::DimText, Answer({{"value", std::u16string(u"R25")}}, kIdOk));
    Property({{}, kIdOk, {"dim.value"}});
    EXPECT_EQ(Pages(), (std::vector<std::string>{"dim", "attr"}));
    EXPECT_EQ(host.ShownCount(DialogKind::DimText), 1u);
    EXPECT_EQ(DimAt<CKRVDimr>(one).m_strText, u"R25");
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(bench->Frame().posted, std::vector<uint32_t>{ID_SELECT_ESCAPE});
    ExpectUndoRedoBytes(Doc(), scratch.path() / "s.tmd", before);
}

// Two dimensions with different overshoots: the style dialog shows that
// field undecided (empty); decimals typed there go to both as the default
// style, and each keeps its own overshoot. One step, undone to the byte.
TEST_F(PropDimPage, AStyleGoesToTheSelectionOnlyWhereGiven)
{
    const int32_t a = Add(MakeRadius(20, 2));
    const int32_t b = Add(MakeRadius(70, 5));
    (void)Start({a, b});
    const std::vector<uint8_t> before = Saved();
    Select({a, b});
    const int32_t records = Doc().UndoManager().RecordCount();
    host.Queue(DialogKind::DimStyle, Answer({{"decimals", 3.0}}, kIdOk));
    Property({{}, kIdOk, {"dim.style"}});
    ASSERT_EQ(host.ShownCount(DialogKind::DimStyle), 1u);
    EXPECT_EQ(std::get<std::u16string>(host.Loaded(DialogKind::DimStyle).at(0).at("overshoot")),
              u"");
    EXPECT_EQ(DefaultDimStyle().attr.nDecimals, 3);
    for (const auto& [index, overshoot] : {std::pair{a, 2.0}, std::pair{b, 5.0}}) {
        EXPECT_EQ(DimAt<CKRVDimr>(index).m_nDecimals, 3) << index;
        EXPECT_EQ(DimAt<CKRVDimr>(index).m_dOverrun, overshoot) << index;
    }
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records + 1);
    ExpectUndoRedoBytes(Doc(), scratch.path() / "s.tmd", before);
}

// Cancelling the style dialog, or the sheet after a value text, changes no
// dimension and records nothing: the step taken back stays to redo.
TEST_F(PropDimPage, CancelsChangeNothing)
{
    const int32_t a = Add(MakeRadius(20));
    const int32_t b = Add(MakeRadius(70));
    (void)Start({a, b});
    Select({a, b});
    // A step to take back, so that a record made after would drop it.
    host.Queue(DialogKind::DimText, Answer({{"value", std::u16string(u"A")}}, kIdOk));
    Property({{}, kIdOk, {"dim.value"}});
    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    const std::vector<uint8_t> before = Saved();
    const int32_t records = Doc().UndoManager().RecordCount();

    struct Case {
        const char* name;
        DialogKind dialog;
        Answer dialogAnswer;
        Answer sheetAnswer;
    };
    const Case cases[] = {
        {"style dialog cancelled", DialogKind::DimStyle, Answer({{"decimals", 4.0}}, kIdCancel),
         Answer({}, kIdOk, {"dim.style"})},
        {"sheet cancelled after a value text", DialogKind::DimText,
         Answer({{"value", std::u16string(u"B")}}, kIdOk), Answer({}, kIdCancel, {"dim.value"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({a, b});
        host.Queue(c.dialog, c.dialogAnswer);
        Property(c.sheetAnswer);
        EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
        EXPECT_TRUE(Saved() == before);
    }
    EXPECT_EQ(Doc().UndoManager().Redo(), 1);
    EXPECT_EQ(DimAt<CKRVDimr>(a).m_strText, u"A");
}

// Dimensions selected while object selection is the main operation: the
// page is shown, but its buttons open nothing and OK writes nothing.
TEST_F(PropDimPage, TheButtonsNeedTheDimensionSelection)
{
    const int32_t a = Add(MakeRadius(20));
    const std::u16string text = DimAt<CKRVDimr>(a).m_strText;
    Select({a});
    const int32_t records = Doc().UndoManager().RecordCount();
    host.Queue(DialogKind::DimText, Answer({{"value", std::u16string(u"X")}}, kIdOk));
    Property({{}, kIdOk, {"dim.value", "dim.style"}});
    EXPECT_EQ(Pages(), (std::vector<std::string>{"dim", "attr"}));
    EXPECT_EQ(host.ShownCount(DialogKind::DimText), 0u);
    EXPECT_EQ(host.ShownCount(DialogKind::DimStyle), 0u);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);
    EXPECT_EQ(DimAt<CKRVDimr>(a).m_strText, text);
}

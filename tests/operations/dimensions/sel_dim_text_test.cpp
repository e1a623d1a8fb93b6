// The value text dialog of the dimension selection through the scripted
// host: what the dialog is opened with (the shown text, the placeholder
// text, several differing texts), the bits answered, and the edited text
// applied and undone to the byte.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_dim_text.h"
#include "entities/dimensions/dim_kinds.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_sel_dim.h"
#include "operations/select/op_sel_obj.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/operations/dimensions/sel_dim_bench.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class SelDimText : public SelDimBench {
protected:
    void SetUp() override
    {
        setSettingsFolder(settings.path());
        previousHost = installDialogHost(&host);
        SelDimBench::SetUp();
    }
    void TearDown() override
    {
        SelDimBench::TearDown();
        installDialogHost(previousHost);
        setSettingsFolder({});
    }
    const CDlgDimText& LastShown() const
    {
        return host.Shown<CDlgDimText>(DialogKind::DimText,
                                       host.ShownCount(DialogKind::DimText) - 1);
    }

    ScratchFolder settings;
    ScriptedDialogHost host;
    DialogHost* previousHost = nullptr;
};

// One dimension: its shown text opens the dialog, a typed text comes back
// with bits 1 and 4, Apply sets it and the undo gives the drawing back.
TEST_F(SelDimText, OneDimensionEditedAppliedAndUndone)
{
    const int32_t one = Add(MakeRadius(50));
    VCKOpSelDim* op = Start({one});
    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch.path() / "a.tmd");
    ASSERT_EQ(Doc().SelectEntity(one), 1); // saving ended the selection

    host.Queue(DialogKind::DimText, Answer({{"value", std::u16string(u"R25")}}, kIdOk));
    EXPECT_EQ(op->EditText(), 1 | 4);
    EXPECT_EQ(LastShown().workingText, u"20.0"); // the radius 20 with one decimal
    EXPECT_EQ(LastShown().textState & 0x80, 0);
    EXPECT_EQ(op->ValueText(), u"R25");
    EXPECT_NE(op->ApplyStyle(0), 0);
    EXPECT_EQ(DimAt<CKRVDimr>(one).m_strText, u"R25");
    ExpectUndoRedoBytes(Doc(), scratch.path() / "a.tmd", before);
}

// Cancel answers 0 and changes nothing; moving the decimals adds bit 2.
TEST_F(SelDimText, CancelAndDecimals)
{
    const int32_t one = Add(MakeRadius(50));
    VCKOpSelDim* op = Start({one});
    host.Queue(DialogKind::DimText, Answer({{"value", std::u16string(u"X")}}, kIdCancel));
    EXPECT_EQ(op->EditText(), 0);
    EXPECT_EQ(op->DimMask()[DimMask::kDecimals] & 1, 0);

    host.Queue(DialogKind::DimText, Answer({{"decimals", 3.0}}, kIdOk));
    EXPECT_EQ(op->EditText(), 1 | 2 | 4);
    EXPECT_EQ(op->DimAttr().nDecimals, 3);
    EXPECT_NE(op->ApplyStyle(1), 0);
    EXPECT_EQ(DimAt<CKRVDimr>(one).m_nDecimals, 3);
}

// A user text holding the value placeholder opens as it is; three
// dimensions with differing texts open in the several-values state, and
// OK untouched answers no bit 1, so Apply would keep each own text.
TEST_F(SelDimText, PlaceholderAndSeveralTexts)
{
    auto placeholder = MakeRadius(20);
    placeholder->m_strText = u"2-\uE08B";
    const int32_t a = Add(std::move(placeholder));
    auto other = MakeRadius(50);
    other->m_strText = u"B";
    const int32_t b = Add(std::move(other));
    const int32_t c = Add(MakeRadius(80));
    VCKOpSelDim* op = Start({a, b, c});

    host.Queue(DialogKind::DimText, Answer({}, kIdOk));
    EXPECT_EQ(op->EditText(), 0);
    EXPECT_EQ(LastShown().workingText, u"2-\uE08B");
    EXPECT_EQ(LastShown().textState & 0x80, 0x80);

    host.Queue(DialogKind::DimText, Answer({{"value", std::u16string(u"C")}}, kIdOk));
    EXPECT_EQ(op->EditText(), 1);
    EXPECT_NE(op->ApplyStyle(0), 0);
    for (int32_t i : {a, b, c})
        EXPECT_EQ(DimAt<CKRVDimr>(i).m_strText, u"C") << i;
}

} // namespace

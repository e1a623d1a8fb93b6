// The dimension line settings through the real main frame, offscreen: the
// Options menu item opens the dialog, the typed spacing reaches the option
// record, a running dimension input gives way to the select operation,
// and the input started again takes the new spacing. Cancel changes
// nothing but still ends the running input.
#include <QAction>
#include <QTest>

#include "app/main_menu.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_ann_dim.h"
#include "document/doc_operations.h"
#include "environment/option_values.h"
#include "operations/dimensions/op_dim.h"
#include "operations/op_cmd_manager.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class DimOptionsFrameTest : public ProgramFrameFixture {
protected:
    const CKOpDim* RunningDimInput(CFsDoc& document)
    {
        auto* manager = dynamic_cast<COpCmdManager*>(&document.Operations());
        return manager ? dynamic_cast<const CKOpDim*>(manager->CurrentOp()) : nullptr;
    }
};

TEST_F(DimOptionsFrameTest, MenuItemEditsTheDimensionLineSettings)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394);
    doc->vectorMode = 1;
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    ShownMenuItem(ID_INPUT_DIM_LENGTH_H)->trigger();
    QTest::qWait(0);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DIM_LENGTH_H});

    QAction* item = ShownMenuItem(ID_OPTION_ANNDIM);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    dialogs.Queue(DialogKind::OpAnnDim, {{{"span", 14.0}, {"termType", 2.0}}, kIdOk});
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(dialogs.ShownCount(DialogKind::OpAnnDim), 1u);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_ANNDIM});
    EXPECT_EQ(Options().DimComm.span, 14);
    EXPECT_EQ(Options().DimComm.termType, 2);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_SELECT_OBJECT});

    ShownMenuItem(ID_INPUT_DIM_LENGTH_H)->trigger();
    QTest::qWait(0);
    const CKOpDim* input = RunningDimInput(document);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_attr.dDimDist, 14);
    EXPECT_EQ(input->m_attr.nTerm1, 2);

    dialogs.Queue(DialogKind::OpAnnDim, {{{"span", 30.0}}, kIdCancel});
    ShownMenuItem(ID_OPTION_ANNDIM)->trigger();
    QTest::qWait(0);
    EXPECT_EQ(Options().DimComm.span, 14);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_SELECT_OBJECT});

    QAction* element = ShownMenuItem(ID_OPTION_DEFDIM);
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->isEnabled());
    dialogs.Queue(DialogKind::OpDefDim, {{{"normal", 3.0}}, kIdOk});
    element->trigger();
    QTest::qWait(0);
    EXPECT_EQ(Options().DimSettingsFlags & 0x30u, 0x30u);
}

} // namespace

// A command's change of the document: its undo record, the modified mark,
// the redraw and the last command, on the object itself and through every
// command that ends with it. States are compared with the bit model the
// test painted and with snapshots taken before.
#include "document/doc_change.h"
#include "tests/document/undo_support.h"

#include "environment/option_values.h"
#include "platform/ui.h"

#include <string>

namespace {

class DocChange : public UndoTest {
public: // the case table reaches in
    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    BitModel bar{kHeight, kWidth}; // painted on layer 0

    void SetUp() override
    {
        ResetOptionValues();
        UndoTest::SetUp();
        previousUi = installUiServices(&messages);
        SetActiveDocument(doc.get());
        doc->screenFactor = 0.1;
        docApp().clipboardKind = 0;
        ResetVectorPasteGroup();
        fillRect(bar, 10, 8, 39, 11);
        paint(0, bar);
        doc->Layer(0).blank = 0;
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        docApp().clipboardKind = 0;
        installUiServices(previousUi);
        UndoTest::TearDown();
        ResetOptionValues();
    }

    // The frame and the document as a command finds them.
    void forgetEnding()
    {
        frame.viewUpdates.clear();
        frame.lastCommand = 0;
        doc->SetModifiedFlag(0);
    }
    void selectBar()
    {
        selectWindow(0, 2, 2, 50, 30);
        doc->Layer(0).UpdateSelectionFlag();
    }
    void selectLine()
    {
        doc->vectorMode = 1;
        addLine(1, 1, 3, 1)->width = 0.3;
        select(root().Count() - 1);
    }
};

BitModel inverted(const BitModel& m)
{
    BitModel t = m;
    for (auto& p : t.px)
        p = p ? 0 : 1;
    return t;
}

// Commit closes the record, so undo and redo step between the two states;
// the document is marked, the views see the box and the command is stored.
TEST_F(DocChange, CommitClosesTheRecordAndEndsTheCommand)
{
    const DocState before = Capture();
    forgetEnding();
    const DBox box{1, 2, 3, 4};
    {
        DocumentChange change(*doc, ID_MODIFY_INVERT);
        ASSERT_TRUE(change.Open(UNDO_INVERT));
        ASSERT_EQ(doc->Layer(0).InvertImage(), 1);
        change.Commit(1, &box);
    }
    EXPECT_EQ(pixels(0), inverted(bar));
    ASSERT_EQ(undo().RecordCount(), 1);
    EXPECT_TRUE(undo().Current()->hasAfter) << "closed with success";
    EXPECT_EQ(doc->IsModified(), 1);
    EXPECT_EQ(frame.lastCommand, ID_MODIFY_INVERT);
    ASSERT_EQ(frame.viewUpdates.size(), 1u);
    EXPECT_EQ(frame.viewUpdates[0].hint, 1);
    ASSERT_TRUE(frame.viewUpdates[0].box);
    EXPECT_EQ(frame.viewUpdates[0].box->minX, 1);
    EXPECT_EQ(frame.viewUpdates[0].box->maxY, 4);

    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(), before), "");
    EXPECT_EQ(pixels(0), bar);
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(pixels(0), inverted(bar));
}

// A change left without commit takes its record and the record's files
// with it and touches nothing else; the step before it still undoes.
TEST_F(DocChange, AnAbandonedChangeLeavesNoTrace)
{
    {
        DocumentChange first(*doc, ID_MODIFY_INVERT);
        ASSERT_TRUE(first.Open(UNDO_INVERT));
        ASSERT_EQ(doc->Layer(0).InvertImage(), 1);
        first.Commit();
    }
    forgetEnding();
    const DocState before = Capture();
    const auto files = undoFiles();
    {
        DocumentChange change(*doc, ID_EDIT_DELETE);
        ASSERT_TRUE(change.Open(UNDO_INVERT));
        EXPECT_GT(undoFiles().size(), files.size()) << "the open record keeps the layer";
        EXPECT_EQ(undo().RecordCount(), 2);
    }
    EXPECT_EQ(undo().RecordCount(), 1);
    EXPECT_EQ(undo().CurrentIndex(), 0);
    EXPECT_EQ(undoFiles(), files);
    EXPECT_EQ(Describe(Capture(), before), "");
    EXPECT_EQ(doc->IsModified(), 0);
    EXPECT_EQ(frame.lastCommand, 0u);
    EXPECT_TRUE(frame.viewUpdates.empty());
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(pixels(0), bar);
}

// A record that cannot keep its state refuses; the refusing kind says so.
// Either way the document, the frame and the manager stay as they were.
TEST_F(DocChange, ARefusedRecordChangesNothing)
{
    const DocState before = Capture();
    forgetEnding();
    Options().WorkFolder = "/proc/tessmarline-none"; // no record file can be written
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "refused with a message" : "refused silently");
        const size_t shown = messages.messages().size();
        {
            DocumentChange change(*doc, ID_MODIFY_INVERT);
            EXPECT_FALSE(told ? change.OpenOrRefuse(UNDO_INVERT) : change.Open(UNDO_INVERT));
        }
        ASSERT_EQ(messages.messages().size(), shown + (told ? 1 : 0));
        if (told) {
            EXPECT_EQ(messages.messages().back().text,
                      u"元に戻す情報を保存できないため、実行できませんでした。");
            EXPECT_EQ(messages.messages().back().icon, MessageIcon::Error);
        }
        EXPECT_EQ(undo().RecordCount(), 0);
        EXPECT_EQ(Describe(Capture(), before), "");
        EXPECT_EQ(doc->IsModified(), 0);
        EXPECT_EQ(frame.lastCommand, 0u);
        EXPECT_TRUE(frame.viewUpdates.empty());
    }
    Options().WorkFolder = dir;
}

// Every command that ends with a change, through its own handler: one
// record of the command's type, closed with its state after, the document
// marked, the views updated and the command stored where the command
// stores one; undo gives the document back as it was.
enum class Selected { nothing, bar, line };

struct CommandCase {
    const char* name;
    Selected selected;
    void (*prepare)(DocChange&); // after the selection
    void (*run)(CFsDoc&);
    int32_t recordType;
    uint32_t lastCommand; // 0: the command stores none
};

void nothingMore(DocChange&) {}
void copied(DocChange& t)
{
    t.doc->OnEditCopy();
}

const CommandCase kCommands[] = {
    {"CutRaster", Selected::bar, nothingMore, [](CFsDoc& d) { d.OnEditCut(); }, UNDO_CUT,
     ID_EDIT_CUT},
    {"CutVector", Selected::line, nothingMore, [](CFsDoc& d) { d.OnEditCut(); }, UNDO_CUT_VT,
     ID_EDIT_CUT},
    {"PasteRaster", Selected::bar, copied, [](CFsDoc& d) { d.OnEditPaste(); }, UNDO_PASTE, 0},
    {"PasteVector", Selected::line, copied, [](CFsDoc& d) { d.OnEditPaste(); }, UNDO_PASTE_VT, 0},
    {"DeleteRaster", Selected::bar, nothingMore, [](CFsDoc& d) { d.OnEditDelete(); }, UNDO_ERASE,
     ID_EDIT_DELETE},
    {"DeleteVector", Selected::line, nothingMore, [](CFsDoc& d) { d.OnEditDelete(); },
     UNDO_ERASE_VT, ID_EDIT_DELETE},
    {"RotateRaster", Selected::bar, nothingMore, [](CFsDoc& d) { d.OnEditRotate90L(); },
     UNDO_ROTATE, ID_EDIT_ROTATE_90L},
    {"RotateVector", Selected::line, nothingMore, [](CFsDoc& d) { d.OnEditRotate90R(); },
     UNDO_ROTATE_VT, ID_EDIT_ROTATE_90R},
    {"MirrorRaster", Selected::bar, nothingMore,
     [](CFsDoc& d) { d.OnEditMirror(1, ID_EDIT_REVER_UL); }, UNDO_REVERSE, ID_EDIT_REVER_UL},
    {"MirrorVector", Selected::line, nothingMore,
     [](CFsDoc& d) { d.OnEditMirror(2, ID_EDIT_REVER_LR_ENT); }, UNDO_REVERSE_VT,
     ID_EDIT_REVER_LR_ENT},
    {"Turn", Selected::nothing, [](DocChange& t) { t.dialogs.layerChoiceAnswer.emplace().fill(1); },
     [](CFsDoc& d) { d.OnRasterTurn(90); }, UNDO_TURN, ID_RASTER_R90},
    {"Invert", Selected::nothing, nothingMore, [](CFsDoc& d) { d.OnModifyInvert(); }, UNDO_INVERT,
     ID_MODIFY_INVERT},
    {"Resize", Selected::nothing,
     [](DocChange& t) {
         t.dialogs.resizeAnswer = ResizeSettings{};
         t.dialogs.resizeAnswer->dpi = 2 * DocChange::kDpi;
         t.dialogs.resizeAnswer->paperIndex = t.doc->paperIndex;
         t.dialogs.resizeAnswer->orientation = t.doc->orientation;
         t.dialogs.resizeAnswer->widthMm = 6;
         t.dialogs.resizeAnswer->heightMm = 4;
     },
     [](CFsDoc& d) { d.OnModifyResize(); }, UNDO_RESIZE, ID_MODIFY_RESIZE},
    {"ScaleByTwo", Selected::bar, [](DocChange& t) { t.doc->Layer(0).rasterScaleFlag = 1; },
     [](CFsDoc& d) { d.OnScaleSelectionBy2(); }, UNDO_MOVE_TRANS, 0},
    {"VectorizeSelection", Selected::bar, nothingMore, [](CFsDoc& d) { d.OnModifyArea(); },
     UNDO_RTOV, ID_MODIFY_AREA},
    {"VectorizeImage", Selected::nothing, nothingMore, [](CFsDoc& d) { d.OnVectorizeAll(); },
     UNDO_RTOV, 0},
    {"VectorizeSimply", Selected::bar, nothingMore, [](CFsDoc& d) { d.OnVectorizeSimple(); },
     UNDO_RTOV, 0},
    {"Edge", Selected::bar, nothingMore, [](CFsDoc& d) { d.OnEditEdge(); }, UNDO_EDGE,
     ID_EDIT_EDGE},
    {"Rasterize", Selected::line, nothingMore, [](CFsDoc& d) { d.OnEditV2R(); }, UNDO_VTOR,
     ID_EDIT_V2R},
};

class DocChangeCommands : public DocChange, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DocChangeCommands, EndThroughOneChange)
{
    const CommandCase& c = GetParam();
    if (c.selected == Selected::line)
        selectLine();
    const DocState before = Capture(); // reading the pixels ends a raster selection
    if (c.selected == Selected::bar)
        selectBar();
    c.prepare(*this);
    forgetEnding();
    c.run(*doc);
    ASSERT_EQ(undo().RecordCount(), 1);
    EXPECT_EQ(undo().Current()->GetType(), c.recordType);
    EXPECT_TRUE(undo().Current()->hasAfter) << "closed with the change's result";
    EXPECT_EQ(doc->IsModified(), 1);
    EXPECT_FALSE(frame.viewUpdates.empty());
    EXPECT_EQ(frame.lastCommand, c.lastCommand);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(), before), "");
}

INSTANTIATE_TEST_SUITE_P(Table, DocChangeCommands, ::testing::ValuesIn(kCommands),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace

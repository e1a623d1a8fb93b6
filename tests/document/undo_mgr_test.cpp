// The undo manager: the record array and its index, the redo tail and its
// files, file naming, the track record, what every step restores around
// the record (active layer, construction lines, no selection) and the
// raster selections dropped after it.
#include <cctype>
#include <cstdlib>
#include <set>

#include "raster/edit/redit_state.h"
#include "raster/edit/redit_trace.h"
#include "tests/document/undo_support.h"

using UndoMgr = UndoTest;

namespace {

constexpr int32_t kErase = 9;

// 'd' stands for a digit, anything else for itself.
bool matchesShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                            : text[i] != shape[i])
            return false;
    return true;
}

} // namespace

class UndoMgrErase : public UndoTest {
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        BitModel m(kHeight, kWidth);
        fillRect(m, 2, 2, 57, 37);
        paint(0, m);
    }
    // An erase of a window of layer 0 in its record, as the erase command
    // makes it.
    void erase(double x0, double y0, double x1, double y1)
    {
        selectWindow(0, x0, y0, x1, y1);
        ASSERT_EQ(undo().BeginRecord(kErase, {}, 0), 1);
        ASSERT_EQ(doc->Layer(0).EraseSelection(), 1);
        undo().EndRecord(1);
    }
};

TEST_F(UndoMgrErase, UndoAndRedoWalkTheIndex)
{
    EXPECT_EQ(undo().Undo(), 0) << "nothing to undo";
    const DocState s0 = Capture();
    erase(4, 4, 10, 10);
    const DocState s1 = Capture();
    erase(20, 20, 30, 30);
    const DocState s2 = Capture();
    EXPECT_EQ(undo().RecordCount(), 2);
    EXPECT_EQ(undo().CurrentIndex(), 1);
    EXPECT_EQ(undo().Redo(), 0) << "nothing to redo";

    EXPECT_EQ(undo().Undo(), 1);
    EXPECT_EQ(undo().CurrentIndex(), 0);
    EXPECT_EQ(Describe(Capture(), s1), "");
    EXPECT_EQ(undo().Undo(), 1);
    EXPECT_EQ(undo().CurrentIndex(), -1);
    EXPECT_EQ(Describe(Capture(), s0), "");
    EXPECT_EQ(undo().Undo(), 0);
    EXPECT_EQ(undo().Redo(), 1);
    EXPECT_EQ(undo().Redo(), 1);
    EXPECT_EQ(undo().CurrentIndex(), 1);
    EXPECT_EQ(Describe(Capture(), s2), "");
}

// The layers never drawn on keep their pictures unmade through undo and
// redo: each step asks every layer for its selection, which a blank layer
// answers without a picture (before, each step made all 254 of them).
TEST_F(UndoMgrErase, UndoAndRedoLeaveBlankLayersUnmade)
{
    const auto unmade = [&] {
        int32_t n = 0;
        for (int32_t i = 1; i < IMG_LAYER_COUNT; ++i) {
            const RasterLayerRecord* rec = reditFindLayer(doc->Layer(i).engineLayer);
            n += rec && rec->deferred.pending;
        }
        return n;
    };
    ASSERT_EQ(unmade(), IMG_LAYER_COUNT - 1);
    const DocState before = Capture(1); // layer 0 only: reading a layer makes its picture
    erase(4, 4, 10, 10);
    const DocState after = Capture(1);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(1), before), "");
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(Describe(Capture(1), after), "");
    EXPECT_EQ(unmade(), IMG_LAYER_COUNT - 1);
}

// Opening a record after undo steps deletes the undone records with their
// files; after everything was undone, all of them.
TEST_F(UndoMgrErase, NewRecordDropsTheRedoTailWithItsFiles)
{
    erase(4, 4, 10, 10);
    const std::string firstPrefix = undo().Record(0)->FilePrefix();
    erase(12, 4, 18, 10);
    erase(20, 4, 26, 10);
    const std::string tail1 = undo().Record(1)->FilePrefix();
    const std::string tail2 = undo().Record(2)->FilePrefix();
    ASSERT_EQ(undo().Undo(), 1);
    ASSERT_EQ(undo().Undo(), 1);
    erase(30, 30, 40, 40);
    EXPECT_EQ(undo().RecordCount(), 2);
    EXPECT_EQ(undo().CurrentIndex(), 1);
    EXPECT_EQ(undo().Record(0)->FilePrefix(), firstPrefix);
    for (const auto& f : undoFiles()) {
        const std::string name = f.filename().string();
        EXPECT_NE(name.rfind(tail1 + "_", 0), 0u) << name;
        EXPECT_NE(name.rfind(tail2 + "_", 0), 0u) << name;
    }
    EXPECT_FALSE(undoFiles().empty());

    ASSERT_EQ(undo().Undo(), 1);
    ASSERT_EQ(undo().Undo(), 1);
    erase(4, 30, 10, 40);
    EXPECT_EQ(undo().RecordCount(), 1);
    EXPECT_EQ(undo().CurrentIndex(), 0);
    for (const auto& f : undoFiles())
        EXPECT_EQ(f.filename().string().rfind(undo().Record(0)->FilePrefix() + "_", 0), 0u) << f;

    undo().Clear();
    EXPECT_EQ(undo().RecordCount(), 0);
    EXPECT_EQ(undo().CurrentIndex(), -1);
    EXPECT_TRUE(undoFiles().empty());
}

TEST_F(UndoMgrErase, TruncateAfterDeletesTheLaterRecords)
{
    erase(4, 4, 10, 10);
    erase(12, 4, 18, 10);
    const DocState s2 = Capture();
    undo().TruncateAfter(0);
    EXPECT_EQ(undo().RecordCount(), 1);
    EXPECT_EQ(undo().CurrentIndex(), 0);
    EXPECT_EQ(undo().Redo(), 0);
    EXPECT_EQ(Describe(Capture(), s2), "") << "truncating changes no pixel";
}

// The folder by minute, the file by prefix, kind and layer; prefixes never
// repeat, however fast records are made.
TEST_F(UndoMgr, FolderAndFileNames)
{
    std::set<std::string> prefixes;
    std::set<std::string> folders;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(undo().BeginRecord(57, {}, 0), 1);
        undo().EndRecord(1);
        prefixes.insert(undo().Current()->FilePrefix());
        folders.insert(undo().Current()->FolderStamp());
    }
    EXPECT_EQ(prefixes.size(), 200u) << "each record names its files alone";
    EXPECT_LE(folders.size(), 2u) << "a folder per minute";

    CKUndoCmd& record = *undo().Current();
    EXPECT_TRUE(matchesShape(record.FolderStamp(), "dddddddd_dddd")) << record.FolderStamp();
    const std::string& prefix = record.FilePrefix();
    EXPECT_TRUE(matchesShape(prefix.substr(0, 12), "dddddd_dddd_")) << prefix;
    const size_t counter = prefix.find('_', 12);
    ASSERT_NE(counter, std::string::npos) << prefix;
    EXPECT_GT(counter, 12u) << "the process id";
    EXPECT_LT(counter + 1, prefix.size()) << "the counter";
    const std::filesystem::path name = record.GetRasterFileName(UNDO_WHOLE_BEFORE, 7);
    EXPECT_EQ(name.parent_path(), dir / record.FolderStamp());
    EXPECT_EQ(name.filename().string(), record.FilePrefix() + "_M0_007.tif");
    EXPECT_TRUE(std::filesystem::is_directory(name.parent_path()));
    EXPECT_EQ(record.GetRasterFileName(UNDO_SEL_AFTER, -1).filename().string(),
              record.FilePrefix() + "_S1_000.tif")
        << "-1 is the record's layer";
}

// Two records in one folder: deleting the first leaves the second's files
// and the folder; the folder goes with the last.
TEST_F(UndoMgrErase, FolderGoesWithItsLastRecord)
{
    erase(4, 4, 10, 10);
    erase(12, 4, 18, 10);
    const auto folder0 = dir / undo().Record(0)->FolderStamp();
    const auto folder1 = dir / undo().Record(1)->FolderStamp();
    if (folder0 != folder1)
        GTEST_SKIP() << "the minute turned between the two records";
    const std::string second = undo().Record(1)->FilePrefix();
    ASSERT_EQ(undo().Record(0)->DeleteRasterFiles(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder0));
    const auto files = undoFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
        EXPECT_EQ(f.filename().string().rfind(second + "_", 0), 0u) << f;
    ASSERT_EQ(undo().Record(1)->DeleteRasterFiles(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder0));
}

TEST_F(UndoMgr, UnknownTypeChangesNothingButTheCount)
{
    addLine(1, 1, 5, 5);
    ASSERT_EQ(undo().BeginRecord(57, {}, 0), 1);
    undo().EndRecord(1);
    for (int32_t type : {0, 66, -3}) {
        EXPECT_EQ(undo().BeginRecord(type, {}, 9), 0);
        EXPECT_EQ(undo().RecordCount(), 1);
        EXPECT_EQ(undo().CurrentIndex(), 0);
        EXPECT_EQ(undo().CountArgument(), 9);
    }
}

// A record that cannot keep its before-state is dropped with its files;
// the redo tail and the index stay.
TEST_F(UndoMgrErase, FailedRecordBeforeLeavesTheManagerAsItWas)
{
    erase(4, 4, 10, 10);
    erase(12, 4, 18, 10);
    ASSERT_EQ(undo().Undo(), 1);
    const auto files = undoFiles();
    const DocState s = Capture();

    EXPECT_EQ(undo().BeginRecord(35, UndoParam{}, 0), 0) << "the offset input takes three values";
    // A layer record on a layer that has no image cannot save.
    const int32_t engine = doc->Layer(0).engineLayer;
    doc->Layer(0).engineLayer = 9999;
    EXPECT_EQ(undo().BeginRecord(kErase, {}, 0), 0);
    doc->Layer(0).engineLayer = engine;

    EXPECT_EQ(undo().RecordCount(), 2);
    EXPECT_EQ(undo().CurrentIndex(), 0);
    EXPECT_EQ(undoFiles(), files);
    EXPECT_EQ(undo().Redo(), 1) << "the redo tail is still there";
    EXPECT_NE(Describe(Capture(), s), "");
}

// A caller that closes after a refused BeginRecord closes nothing: the
// record before keeps its own after-state.
TEST_F(UndoMgrErase, EndRecordAfterARefusalKeepsTheEarlierRecord)
{
    erase(4, 4, 10, 10);
    const DocState erased = Capture();
    BitModel extra(kHeight, kWidth);
    fillRect(extra, 5, 5, 8, 8); // inside the erased window
    paint(0, extra);             // a change outside any record
    EXPECT_EQ(undo().BeginRecord(35, UndoParam{}, 0), 0);
    undo().EndRecord(1);
    ASSERT_EQ(undo().Undo(), 1);
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(pixels(0), erased.layers[0]);
    EXPECT_TRUE(undo().Record(0)->hasAfter);
    // Likewise after an unknown type.
    EXPECT_EQ(undo().BeginRecord(99, {}, 0), 0);
    paint(0, extra);
    undo().EndRecord(1);
    ASSERT_EQ(undo().Undo(), 1);
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(pixels(0), erased.layers[0]);
}

// The track record is closed, its after-state taken, when the next record
// opens, and only then.
TEST_F(UndoMgr, TrackRecordIsClosedOnceByTheNextRecord)
{
    addLine(1, 1, 2, 1);
    addLine(3, 3, 4, 3);
    select(0);
    ASSERT_EQ(undo().BeginRecord(18, {}, 0), 1);
    root().MoveSelected(1, 0);
    undo().EndRecord(1);
    CKUndoCmd& track = *undo().Current();
    EXPECT_EQ(track.closed, 0);
    // The tracker keeps dragging after the close.
    select(0);
    root().MoveSelected(1, 0);
    const double dragged = static_cast<CKRVLine*>(root().At(0))->start.x;

    ASSERT_EQ(undo().BeginRecord(57, {}, 0), 1);
    undo().EndRecord(1);
    EXPECT_EQ(track.closed, 1);
    ASSERT_EQ(track.Row(1).Count(), 1);
    EXPECT_EQ(static_cast<const CKRVLine*>(track.Row(1).At(0))->start.x, dragged);

    // Closed records are not closed again.
    select(0);
    root().MoveSelected(5, 0);
    ASSERT_EQ(undo().Undo(), 1);
    ASSERT_EQ(undo().BeginRecord(57, {}, 0), 1);
    EXPECT_EQ(static_cast<const CKRVLine*>(track.Row(1).At(0))->start.x, dragged);
}

// After undo the active layer is the one active before the change, found
// by its id wherever it now lies; a layer that is gone leaves it.
TEST_F(UndoMgr, ActiveLayerComesBackById)
{
    doc->activeLayer = 2;
    ASSERT_EQ(undo().BeginRecord(57, {}, 0), 1);
    doc->activeLayer = 0;
    undo().EndRecord(1);
    // The layers move: the record of layer 2 now lies at 5.
    std::swap(doc->Layer(2).guid, doc->Layer(5).guid);
    const int combos = frame.layerComboRefreshes;
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(doc->activeLayer, 5);
    EXPECT_GT(frame.layerComboRefreshes, combos);
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(doc->activeLayer, 0);

    doc->activeLayer = 3;
    ASSERT_EQ(undo().BeginRecord(57, {}, 0), 1);
    doc->activeLayer = 4;
    undo().EndRecord(1);
    doc->Layer(3).guid = newGuid(); // a new image: the old layer is gone
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(doc->activeLayer, 4);
}

// After undo and redo: the construction-line count is right, nothing is
// selected, no layer keeps a raster selection.
TEST_F(UndoMgr, StepsLeaveCountsRightAndNothingSelected)
{
    addCline(0, 0, 5, 5);
    addLine(1, 1, 2, 2);
    addCline(0, 5, 5, 0);
    BitModel m(kHeight, kWidth);
    fillRect(m, 10, 10, 20, 20);
    paint(1, m);
    select(0);
    select(1);
    ASSERT_EQ(undo().BeginRecord(15, {}, 0), 1); // a vector cut
    (void)root().RemoveSelected(doc->selection);
    undo().EndRecord(1);
    EXPECT_EQ(root().constructionCount, 1);

    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        select(0);
        selectWindow(1, 8, 8, 14, 14);
        ASSERT_EQ(step == 0 ? undo().Undo() : undo().Redo(), 1);
        int32_t clines = 0;
        for (int32_t i = 0; i < root().Count(); ++i)
            clines += root().At(i)->GetType() == kTypeCline;
        EXPECT_EQ(root().constructionCount, clines);
        EXPECT_EQ(selectedCount(), 0);
        EXPECT_TRUE(doc->selection.indices.empty());
        doc->MakeEngineLayerCurrent(1);
        EXPECT_EQ(blackCount(selection()), 0u);
        EXPECT_EQ(doc->Layer(1).hasSelection, 0);
        EXPECT_EQ(pixels(1), m);
        EXPECT_GT(operations().trackerRefreshes, step);
    }
}

// The bounds query is asked of the layer being dropped, not of whichever
// layer the engine has current: every flag ends as the engine answers for
// its own layer.
TEST_F(UndoMgr, DropRasterSelectionsAsksEachLayer)
{
    BitModel m(kHeight, kWidth);
    fillRect(m, 5, 5, 30, 30);
    paint(3, m);
    selectWindow(3, 0, 0, 20, 20); // layer 3 is the engine's current layer now
    doc->MakeEngineLayerCurrent(3);
    ASSERT_GT(blackCount(selection()), 0u);
    ASSERT_EQ(doc->Layer(3).hasSelection, 1);
    // The interpreter's trace shows which layers were cleared.
    const std::string trace = path("trace.c");
    ::setenv("QOVTRACE", trace.c_str(), 1);
    reditTraceResetForTest();
    (void)doc->DropRasterSelections();
    ::unsetenv("QOVTRACE");
    reditTraceResetForTest();
    const std::string text = fileText(trace);
    size_t windows = 0;
    for (size_t at = text.find("REDIT_WINDOW"); at != std::string::npos;
         at = text.find("REDIT_WINDOW", at + 1))
        ++windows;
    // Each layer is made current before its query, which already ends the
    // selection of the layer current before: no layer is ever cleared on
    // the strength of another layer's answer.
    EXPECT_EQ(windows, 0u) << text.substr(0, 2000);
    EXPECT_NE(text.find("REDIT_CUR_RASTER_LAYER(&aHandleCurRastLayer) = 254;"), std::string::npos);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(doc->Layer(i).hasSelection, 0) << i;
    doc->MakeEngineLayerCurrent(3);
    EXPECT_EQ(blackCount(selection()), 0u);
    EXPECT_EQ(pixels(3), m) << "dropping a selection keeps its pixels";
    EXPECT_EQ(pixels(0), BitModel(kHeight, kWidth));
}

// The entity code opens records through the document services with a
// plain value: here the number of entities an exchange input appends.
TEST_F(UndoMgr, DocumentServicesPassThePlainValue)
{
    addLine(0, 0, 1, 1);
    DocumentServices& services = *doc;
    ASSERT_TRUE(services.BeginUndoRecord(30, 2, 0));
    addLine(1, 1, 2, 2);
    addLine(2, 2, 3, 3);
    services.EndUndoRecord(1);
    ASSERT_EQ(undo().Current()->EntityList().size(), 2u);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(root().Count(), 1);
    EXPECT_FALSE(services.BeginUndoRecord(0, 0, 0));
}

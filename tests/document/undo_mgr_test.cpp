// The undo manager: the record array and its index, the redo tail and its
// files, file naming, the track record, what every step restores around
// the record (active layer, construction lines, no selection) and the
// raster selections dropped after it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "entities/circle.h"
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

namespace {

// A drawing as a plain copy: in array order each entity's id, record and
// selected bit; the draw-order lists; the construction lines counted by
// type beside the group's count; the selection record's size; the layers'
// ids, visibility and colours and the active layer.
struct PlainDrawingCopy {
    std::vector<EntityId> ids;
    std::vector<std::string> records;
    std::vector<int> selected;
    std::array<std::vector<EntityId>, CKRsVtGrp::kDrawOrderLists> lists;
    int32_t clinesCounted = 0;
    int32_t clinesKept = 0;
    size_t selectionRecord = 0;
    std::vector<std::tuple<Guid, int32_t, int32_t>> layers;
    int32_t activeLayer = 0;

    bool operator==(const PlainDrawingCopy&) const = default;

    static PlainDrawingCopy Of(CFsDoc& doc)
    {
        PlainDrawingCopy c;
        const CKRsVtGrp& root = doc.Root();
        for (int32_t i = 0; i < root.Count(); ++i) {
            const CKRsVt& e = *root.At(i);
            c.ids.push_back(e.id);
            c.records.push_back(entityRecord(e));
            c.selected.push_back(e.IsSelected() ? 1 : 0);
            c.clinesCounted += e.GetType() == kTypeCline;
        }
        for (size_t i = 0; i < c.lists.size(); ++i)
            c.lists[i] = root.drawOrder[i];
        c.clinesKept = root.constructionCount;
        c.selectionRecord = doc.selection.indices.size();
        for (int32_t i = 0; i < doc.layerCount; ++i)
            c.layers.emplace_back(doc.Layer(i).guid, doc.Layer(i).visible, doc.Layer(i).colorIndex);
        c.activeLayer = doc.activeLayer;
        return c;
    }
    // As a step leaves it: nothing selected.
    PlainDrawingCopy Unselected() const
    {
        PlainDrawingCopy c = *this;
        std::fill(c.selected.begin(), c.selected.end(), 0);
        c.selectionRecord = 0;
        return c;
    }
    // The first difference, empty when there is none.
    std::string DifferenceFrom(const PlainDrawingCopy& o) const
    {
        if (ids.size() != o.ids.size())
            return "entity count";
        for (size_t i = 0; i < ids.size(); ++i) {
            if (!(ids[i] == o.ids[i]))
                return "id at " + std::to_string(i);
            if (records[i] != o.records[i])
                return "record at " + std::to_string(i);
            if (selected[i] != o.selected[i])
                return "selected bit at " + std::to_string(i);
        }
        for (size_t i = 0; i < lists.size(); ++i)
            if (lists[i] != o.lists[i])
                return "draw-order list " + std::to_string(i);
        if (clinesCounted != o.clinesCounted || clinesKept != o.clinesKept)
            return "construction lines";
        if (selectionRecord != o.selectionRecord)
            return "selection record";
        if (layers != o.layers || activeLayer != o.activeLayer)
            return "layers";
        return "";
    }
};

} // namespace

// A small edit undone and redone in a large drawing leaves every entity,
// the draw order and the layers as a plain copy taken before (and after)
// the edit holds them, with nothing selected, whatever the user had
// selected before the step. The cases trade entities in place (with and
// without a change of their draw order), put entities in, take them out,
// group them and bring them to the front, in single records and in runs
// of records stepped through in a row; some change the draw order too
// much to be kept by its places, or between two records.
TEST_F(UndoMgr, SmallEditsInALargeDrawingStepBackToAPlainCopy)
{
    constexpr int32_t kUndoInput = 21, kUndoPntMove = 26, kUndoMoveTransVt = 41;
    constexpr int32_t kUndoEraseVt = 17, kUndoGrouping = 55, kUndoDispOrder = 57;
    constexpr int32_t kCount = 6000;
    for (int32_t i = 0; i < kCount; ++i) {
        const double x = (i % 97) * 0.06, y = (i / 97) * 0.06;
        if (i % 7 == 3) {
            addCline(x, y, x + 1, y + 0.5);
        } else if (i % 5 == 1) {
            auto circle = std::make_unique<CKRVCircle>();
            circle->centre = {x, y};
            circle->radius = 0.1 + (i % 11) * 0.01;
            circle->layer = i % 2;
            ASSERT_NE(root().AppendEntity(std::move(circle), 1), 0);
        } else {
            addLine(x, y, x + 0.3, y - 0.2, i % 2);
        }
    }
    const auto lineAt = [&](int32_t at) {
        auto* line = dynamic_cast<CKRVLine*>(root().At(at));
        EXPECT_NE(line, nullptr) << at;
        return line;
    };
    const auto pointMove = [&](int32_t at) {
        UndoParam param;
        param.indices = {at};
        ASSERT_EQ(undo().BeginRecord(kUndoPntMove, param, 1), 1);
        lineAt(at)->end.x += 0.5;
        root().NoteEdited(at);
        undo().EndRecord(1);
    };
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"one line's point moved", [&] { pointMove(kCount / 2); }},
        {"the first and the last line's points moved",
         [&] {
             pointMove(0);
             pointMove(kCount - 2);
         }},
        {"two selected entities moved",
         [&] {
             select(17);
             select(kCount - 40);
             ASSERT_EQ(undo().BeginRecord(kUndoMoveTransVt, {}, 0), 1);
             (void)root().MoveSelected(0.25, -0.5);
             undo().EndRecord(1);
         }},
        {"one line's point moved and the line drawn after its neighbours",
         [&] {
             constexpr int32_t at = kCount / 3;
             UndoParam param;
             param.indices = {at};
             ASSERT_EQ(undo().BeginRecord(kUndoPntMove, param, 1), 1);
             lineAt(at)->start.y -= 0.25;
             const std::vector<EntityId>& list = root().drawOrder[2];
             const auto place = std::find(list.begin(), list.end(), root().At(at)->id);
             ASSERT_LT(place + 6, list.end());
             const EntityId anchor = *(place + 5);
             ASSERT_EQ(root().SetDrawOrder(2, anchor, {root().At(at)->id}, 1), 1);
             root().NoteEdited();
             undo().EndRecord(1);
         }},
        {"a line put in",
         [&] {
             ASSERT_EQ(undo().BeginRecord(kUndoInput, {}, 0), 1);
             addLine(1, 1, 2, 2, 1);
             undo().EndRecord(1);
         }},
        {"two entities taken out, two grouped, one moved and a point moved",
         [&] {
             select(40);
             select(kCount / 2 + 1);
             ASSERT_EQ(undo().BeginRecord(kUndoEraseVt, {}, 0), 1);
             (void)root().RemoveSelected(doc->selection);
             undo().EndRecord(1);
             select(100);
             select(kCount - 10);
             ASSERT_EQ(undo().BeginRecord(kUndoGrouping, {}, 0), 1);
             ASSERT_EQ(root().GroupSelected(doc->selection), 1);
             undo().EndRecord(1);
             select(kCount / 4);
             ASSERT_EQ(undo().BeginRecord(kUndoMoveTransVt, {}, 0), 1);
             (void)root().MoveSelected(-0.5, 0.5);
             undo().EndRecord(1);
             pointMove(kCount / 2 + 5);
         }},
        {"one entity near the end brought to the front",
         [&] {
             select(kCount - 30);
             ASSERT_EQ(undo().BeginRecord(kUndoDispOrder, {}, 0), 1);
             ASSERT_EQ(root().MoveSelectedInDrawOrder(1), 1);
             undo().EndRecord(1);
         }},
        {"one entity near the start brought to the front, then a point moved",
         [&] {
             select(8);
             ASSERT_EQ(undo().BeginRecord(kUndoDispOrder, {}, 0), 1);
             ASSERT_EQ(root().MoveSelectedInDrawOrder(1), 1);
             undo().EndRecord(1);
             pointMove(kCount / 2 + 9);
         }},
        {"lines put in, the draw order turned round between the records",
         [&] {
             ASSERT_EQ(undo().BeginRecord(kUndoInput, {}, 0), 1);
             addLine(1, 1, 2, 2, 1);
             undo().EndRecord(1);
             std::reverse(root().drawOrder[2].begin(), root().drawOrder[2].end());
             root().NoteEdited();
             ASSERT_EQ(undo().BeginRecord(kUndoInput, {}, 0), 1);
             addLine(2, 1, 3, 2, 0);
             undo().EndRecord(1);
             ASSERT_EQ(undo().BeginRecord(kUndoInput, {}, 0), 1);
             addLine(3, 1, 4, 2, 0);
             undo().EndRecord(1);
         }},
    };
    const auto selectSome = [&] {
        for (int32_t at : {5, kCount / 2, kCount - 3})
            select(at);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlainDrawingCopy before = PlainDrawingCopy::Of(*doc);
        ASSERT_EQ(before.selectionRecord, 0u);
        c.edit();
        const PlainDrawingCopy after = PlainDrawingCopy::Of(*doc).Unselected();
        ASSERT_NE(after.DifferenceFrom(before), "");
        const int32_t records = undo().CurrentIndex() + 1;
        for (int32_t k = 0; k < records; ++k) {
            selectSome();
            ASSERT_EQ(undo().Undo(), 1);
        }
        EXPECT_EQ(PlainDrawingCopy::Of(*doc).DifferenceFrom(before), "") << "undone";
        for (int32_t k = 0; k < records; ++k) {
            selectSome();
            ASSERT_EQ(undo().Redo(), 1);
        }
        EXPECT_EQ(PlainDrawingCopy::Of(*doc).DifferenceFrom(after), "") << "redone";
        for (int32_t k = 0; k < records; ++k)
            ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(PlainDrawingCopy::Of(*doc).DifferenceFrom(before), "") << "undone again";
        undo().Clear();
    }
}

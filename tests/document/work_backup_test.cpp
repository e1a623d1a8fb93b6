// The work-state backup: the index compared with a layout written out by
// hand at fixed offsets, drawings read back by the document reader and
// compared pixel by pixel with the models they were painted from, damaged
// indexes, a deletion table of files the backup must not touch, and
// writers killed part-way in a child process.
#include "document/work_backup.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/doc_file.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/line.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/fuzz_seeds.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kW = 96; // layer images, pixels
constexpr uint32_t kH = 64;

BitModel modelA()
{
    return patternModel(kH, kW);
}
BitModel modelB()
{
    BitModel m(kH, kW);
    fillRect(m, 10, 5, 40, 20);
    return m;
}
BitModel modelC()
{
    BitModel m(kH, kW);
    for (uint32_t i = 0; i < kH; ++i)
        m.at(kW - 1 - i, i) = 1;
    return m;
}

// --- The index as written out by hand ---------------------------------------

struct HandEntry {
    std::u16string backupPath, documentPath, title;
    int32_t current;
    std::vector<int32_t> visible;
    int32_t construction, modified;
};

void putAt(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}
void putTextAt(std::vector<uint8_t>& b, size_t at, const std::u16string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        b[at + 2 * i] = uint8_t(s[i]);
        b[at + 2 * i + 1] = uint8_t(s[i] >> 8);
    }
}

// Magic at 0, count at 18, entries from 22: backup path at +0, document
// path at +520, title at +1040, current layer at +1552, layer count at
// +1556, flags from +1560, then construction lines and modified.
std::vector<uint8_t> handIndex(const std::vector<HandEntry>& entries)
{
    std::vector<uint8_t> b(22, 0);
    std::memcpy(b.data(), "TM_BACKUP_FILE_V40", 18);
    putAt(b, 18, int32_t(entries.size()));
    for (const HandEntry& e : entries) {
        const size_t at = b.size();
        b.resize(at + 1568 + 4 * e.visible.size(), 0);
        putTextAt(b, at, e.backupPath);
        putTextAt(b, at + 520, e.documentPath);
        putTextAt(b, at + 1040, e.title);
        putAt(b, at + 1552, e.current);
        putAt(b, at + 1556, int32_t(e.visible.size()));
        for (size_t k = 0; k < e.visible.size(); ++k)
            putAt(b, at + 1560 + 4 * k, e.visible[k]);
        putAt(b, at + 1560 + 4 * e.visible.size(), e.construction);
        putAt(b, at + 1564 + 4 * e.visible.size(), e.modified);
    }
    return b;
}

std::vector<uint8_t> bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const fs::path& p, const std::vector<uint8_t>& data)
{
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
uint32_t u32At(const std::vector<uint8_t>& b, size_t at)
{
    return b.size() < at + 4 ? 0
                             : uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                   uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Another process's view of the file: true when someone holds a lock on it.
bool lockedByOthers(const fs::path& p)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// --- Fixture -----------------------------------------------------------------

class WorkBackup : public ImgLayerTest {
protected:
    void SetUp() override
    {
        ImgLayerTest::SetUp();
        previousUi_ = installUiServices(&ui_);
        previousFrame_ = installDocumentFrame(&frame_);
        settings = dir / "settings";
        fs::create_directories(settings);
    }
    void TearDown() override
    {
        documentFileWrapper = nullptr;
        workBackupCheckpoint = nullptr;
        frame_.documents.clear();
        frame_.createdDocuments.clear();
        docs_.clear();
        installDocumentFrame(previousFrame_);
        installUiServices(previousUi_);
        ImgLayerTest::TearDown();
    }

    // An open drawing of 255 blank layers, layer `painted` holding `m`.
    CFsDoc& open(const std::u16string& title, int32_t painted, const BitModel& m)
    {
        auto doc = std::make_unique<CFsDoc>();
        EXPECT_TRUE(doc->AllocLayerTable());
        EXPECT_EQ(doc->Layer(0).CreateBlankImage(kW, kH, 200, 200), 1);
        EXPECT_TRUE(doc->CreateMissingLayers());
        paint(*doc, painted, m);
        doc->SetTitle(title);
        frame_.documents.push_back(doc.get());
        docs_.push_back(std::move(doc));
        return *docs_.back();
    }
    void paint(CFsDoc& doc, int32_t layer, const BitModel& m)
    {
        const std::string name = "paint" + std::to_string(painted_++) + ".tif";
        writeTiff(path(name), m, 200, 200);
        ASSERT_EQ(doc.Layer(layer).LoadImageFile(u16(name), -1), 1);
        engineCurrentLayerNumber = INT32_MIN;
    }
    BitModel pixels(CFsDoc& doc, int32_t layer)
    {
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(layer);
        BitModel m = saved(doc.Layer(layer));
        engineCurrentLayerNumber = INT32_MIN;
        return m;
    }
    // The drawing a backup file holds, read by the document reader.
    BitModel backupPixels(const fs::path& file, int32_t layer)
    {
        CFsDoc back;
        EXPECT_EQ(back.ReadDocumentFile(file), 1);
        if (!back.HasLayerTable())
            return BitModel(0, 0);
        return pixels(back, layer);
    }
    fs::path backupFile(int n) const
    {
        return settings / "Backup" / ("Backup" + std::to_string(n) + ".rvk");
    }
    std::u16string u16path(const fs::path& p) const { return toUtf16(p.native()); }
    // Closes every open drawing's window.
    void closeAll()
    {
        frame_.documents.clear();
        frame_.createdDocuments.clear();
    }
    // No drawings, no messages and an empty settings folder: a case of a
    // table starts where the test did.
    void startOver()
    {
        closeAll();
        docs_.clear();
        ui_.reset();
        fs::remove_all(settings);
        fs::create_directories(settings);
    }
    std::vector<std::u16string> messages() const
    {
        std::vector<std::u16string> texts;
        for (const auto& m : ui_.messages())
            texts.push_back(m.text);
        return texts;
    }

    fs::path settings;
    HeadlessUi ui_;
    HeadlessDocumentFrame frame_;
    std::vector<std::unique_ptr<CFsDoc>> docs_;

private:
    UiServices* previousUi_ = nullptr;
    DocumentFrame* previousFrame_ = nullptr;
    int painted_ = 0;
};

// --- Saving --------------------------------------------------------------------

// Two open drawings, one saved and one never saved: both written with the
// current stamp, the index byte for byte as laid out by hand, the
// documents' own stamps, locks and active layers as they were.
TEST_F(WorkBackup, SavesEveryDrawingAndTheIndex)
{
    CFsDoc& a = open(u"a", 0, modelA());
    a.RootGroup()->header.version = stamp::kFullLayers;
    const fs::path own = dir / "a.rvk";
    ASSERT_EQ(a.WriteDocumentFile(own), 1);
    a.SetPathName(own);
    a.SetTitle(u"");
    a.LockFiles();
    a.activeLayer = 3;
    a.Layer(5).visible = 0;
    a.RootGroup()->constructionShown = 0;

    CFsDoc& b = open(u"無題2", 2, modelB());
    b.SetModifiedFlag(1);
    ASSERT_EQ(b.Title(), u"無題2 [更新]");

    ASSERT_TRUE(SaveWorkBackup(settings));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(frame_.lastCommand, 33302u);
    EXPECT_FALSE(docApp().backupRunning);
    EXPECT_EQ(ui_.waitCursorDepth(), 0);

    // The header's stamp sits at offset 8.
    EXPECT_EQ(u32At(bytesOf(backupFile(0)), 8), 20240717u);
    EXPECT_EQ(u32At(bytesOf(backupFile(1)), 8), 20240717u);
    EXPECT_EQ(backupPixels(backupFile(0), 0), modelA());
    EXPECT_EQ(backupPixels(backupFile(1), 2), modelB());

    std::vector<int32_t> visibleA(255, 1), visibleB(255, 1);
    visibleA[5] = 0;
    const std::vector<uint8_t> expected = handIndex({
        {u16path(backupFile(0)), u16path(own), u"a.rvk " + u16path(dir) + u"/", 3, visibleA, 0, 0},
        {u16path(backupFile(1)), u"", u"無題2", 0, visibleB, 1, 1},
    });
    EXPECT_EQ(bytesOf(settings / "Backup.dat"), expected);
    writeFuzzSeed("backup_index", "two-drawings", std::string(expected.begin(), expected.end()));

    EXPECT_EQ(a.RootGroup()->header.version, stamp::kFullLayers);
    EXPECT_TRUE(lockedByOthers(own));
    EXPECT_EQ(a.activeLayer, 3);
    EXPECT_EQ(a.IsModified(), 0);
    EXPECT_EQ(b.IsModified(), 1);
    EXPECT_TRUE(HasWorkBackup(settings));
}

// A second backup deletes the drawings of the first once its own index is
// in place; its drawings take numbers the first did not use.
TEST_F(WorkBackup, SecondBackupReplacesTheFirst)
{
    open(u"one", 0, modelA());
    open(u"two", 0, modelB());
    ASSERT_TRUE(SaveWorkBackup(settings));
    ASSERT_TRUE(fs::exists(backupFile(0)));
    ASSERT_TRUE(fs::exists(backupFile(1)));

    ASSERT_TRUE(SaveWorkBackup(settings));
    EXPECT_FALSE(fs::exists(backupFile(0)));
    EXPECT_FALSE(fs::exists(backupFile(1)));
    BackupIndex index;
    ASSERT_EQ(index.Read(settings / "Backup.dat"), 1);
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[0].backupPath, u16path(backupFile(2)));
    EXPECT_EQ(index.entries[1].backupPath, u16path(backupFile(3)));
    EXPECT_EQ(backupPixels(backupFile(2), 0), modelA());
    EXPECT_EQ(backupPixels(backupFile(3), 0), modelB());

    // The third finds 0 and 1 free again.
    ASSERT_TRUE(SaveWorkBackup(settings));
    EXPECT_TRUE(fs::exists(backupFile(0)));
    EXPECT_TRUE(fs::exists(backupFile(1)));
    EXPECT_FALSE(fs::exists(backupFile(2)));
    EXPECT_FALSE(fs::exists(backupFile(3)));
}

// A drawing that cannot be written is left out of the index and its
// number goes to the next drawing, so that no entry names a file holding
// another drawing.
FILE* failFirst(FILE* f)
{
    static int calls = 0;
    if (f == nullptr) { // reset
        calls = 0;
        return nullptr;
    }
    return ++calls == 1 ? nullptr : f;
}

TEST_F(WorkBackup, FailedWriteDropsItsEntry)
{
    open(u"lost", 0, modelA());
    open(u"kept", 0, modelB());
    (void)failFirst(nullptr);
    documentFileWrapper = failFirst;
    ASSERT_TRUE(SaveWorkBackup(settings));
    documentFileWrapper = nullptr;
    EXPECT_EQ(messages(), std::vector<std::u16string>{kCannotSave});

    BackupIndex index;
    ASSERT_EQ(index.Read(settings / "Backup.dat"), 1);
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].title, u"kept");
    EXPECT_EQ(index.entries[0].backupPath, u16path(backupFile(0)));
    EXPECT_EQ(backupPixels(backupFile(0), 0), modelB());
    EXPECT_FALSE(fs::exists(backupFile(1)));
}

// A title longer than its field is cut to 255 units with its terminator
// (a surrogate pair not split); a document path longer than 259 units
// leaves its drawing out rather than name another file.
TEST_F(WorkBackup, LongTitlesAreCutLongPathsLeftOut)
{
    const std::u16string longTitle = std::u16string(254, u'x') + u"\U0001F4D0" + u"tail";
    open(longTitle, 0, modelA());
    CFsDoc& far = open(u"far", 0, modelB());
    far.SetPathName(dir / (std::string(300, 'p') + ".rvk"));
    open(u"near", 0, modelC());
    ASSERT_TRUE(SaveWorkBackup(settings));

    const std::vector<uint8_t> bytes = bytesOf(settings / "Backup.dat");
    ASSERT_GE(bytes.size(), 22u + 1552);
    EXPECT_EQ(u32At(bytes, 18), 2u);
    // Units 0…253 'x', 254 the terminator: the pair did not fit.
    EXPECT_EQ(bytes[22 + 1040 + 2 * 253], 'x');
    EXPECT_EQ(bytes[22 + 1040 + 2 * 254], 0);
    EXPECT_EQ(bytes[22 + 1040 + 2 * 254 + 1], 0);
    BackupIndex index;
    ASSERT_EQ(index.Read(settings / "Backup.dat"), 1);
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[0].title, std::u16string(254, u'x'));
    EXPECT_EQ(index.entries[1].title, u"near");
    EXPECT_EQ(backupPixels(backupFile(1), 0), modelC());
}

// Whatever the index on the disk lists, the backup deletes only regular
// files named Backup<N>.rvk in its own Backup folder.
TEST_F(WorkBackup, DeletesOnlyItsOwnFiles)
{
    const fs::path folder = settings / "Backup";
    fs::create_directories(folder);
    fs::create_directories(dir / "elsewhere");
    const fs::path target = dir / "elsewhere" / "target.rvk";
    writeBytes(target, {1, 2, 3});

    struct Case {
        const char* what;
        fs::path listed; // as the index lists it
        fs::path made;   // the file made beforehand
        bool link;
        bool deleted;
    };
    const Case cases[] = {
        {"own drawing", folder / "Backup4.rvk", folder / "Backup4.rvk", false, true},
        {"own drawing 0", folder / "Backup0.rvk", folder / "Backup0.rvk", false, true},
        {"parent of the folder", folder / ".." / "x.rvk", settings / "x.rvk", false, false},
        {"relative", "../x.rvk", settings / "x.rvk", false, false},
        {"absolute elsewhere", dir / "elsewhere" / "Backup1.rvk", dir / "elsewhere" / "Backup1.rvk",
         false, false},
        {"link", folder / "Backup7.rvk", folder / "Backup7.rvk", true, false},
        {"other suffix", folder / "Backup1.rvk.bak", folder / "Backup1.rvk.bak", false, false},
        {"leading zero", folder / "Backup01.rvk", folder / "Backup01.rvk", false, false},
        {"lower case", folder / "backup2.rvk", folder / "backup2.rvk", false, false},
        {"no number", folder / "Backup.rvk", folder / "Backup.rvk", false, false},
        {"sign", folder / "Backup-1.rvk", folder / "Backup-1.rvk", false, false},
        {"too long a number", folder / "Backup123456.rvk", folder / "Backup123456.rvk", false,
         false},
        {"dot segment", folder / "." / "Backup5.rvk", folder / "Backup5.rvk", false, false},
        {"the index itself", settings / "Backup.dat", settings / "Backup.dat", false, false},
    };
    std::vector<HandEntry> entries;
    for (const Case& c : cases) {
        if (c.link)
            fs::create_symlink(target, c.made);
        else if (c.made != settings / "Backup.dat")
            writeBytes(c.made, {9});
        entries.push_back({u16path(c.listed), u"", u"t", 0, {}, 1, 0});
    }
    writeBytes(settings / "Backup.dat", handIndex(entries));

    open(u"new", 0, modelA());
    ASSERT_TRUE(SaveWorkBackup(settings));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!fs::exists(fs::symlink_status(c.made)), c.deleted);
    }
    EXPECT_EQ(bytesOf(target), (std::vector<uint8_t>{1, 2, 3}));
    // The new drawing took a number nobody listed.
    BackupIndex index;
    ASSERT_EQ(index.Read(settings / "Backup.dat"), 1);
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].backupPath, u16path(backupFile(1)));
}

// --- Update rules ------------------------------------------------------------------

TEST_F(WorkBackup, UpdateRules)
{
    EXPECT_EQ(IsBackupUnneeded(), 1); // nothing open
    EXPECT_FALSE(HasWorkBackup(settings));

    // A modified drawing with nothing in it needs no backup.
    auto empty = std::make_unique<CFsDoc>();
    ASSERT_TRUE(empty->AllocLayerTable());
    ASSERT_EQ(empty->Layer(0).CreateBlankImage(kW, kH, 200, 200), 1);
    ASSERT_TRUE(empty->CreateMissingLayers());
    empty->SetModifiedFlag(1);
    frame_.documents.push_back(empty.get());
    EXPECT_EQ(IsBackupUnneeded(), 1);

    // Each of these makes one: an entity, a layer with an image, a guide.
    empty->guideCount = 1;
    EXPECT_EQ(IsBackupUnneeded(), 0);
    empty->guideCount = 0;
    auto line = std::make_unique<CKRVLine>();
    line->end = {5, 5};
    ASSERT_GT(empty->RootGroup()->AppendEntity(std::move(line), 1), 0);
    EXPECT_EQ(IsBackupUnneeded(), 0);
    frame_.documents.clear();
    open(u"painted", 7, modelC());
    EXPECT_EQ(IsBackupUnneeded(), 0);

    ASSERT_TRUE(SaveWorkBackup(settings));
    EXPECT_TRUE(HasWorkBackup(settings));
}

// --- Reading ---------------------------------------------------------------------

// Damaged and short indexes read as unreadable, never past their end.
TEST_F(WorkBackup, DamagedIndexesAreUnreadable)
{
    const HandEntry good{u"/b/Backup0.rvk", u"/d/a.rvk", u"a", 2, {1, 0, 1}, 1, 1};
    const std::vector<uint8_t> whole = handIndex({good});
    ASSERT_EQ(whole.size(), 22u + 1568 + 12);
    writeBytes(dir / "good.dat", whole);
    BackupIndex index;
    ASSERT_EQ(index.Read(dir / "good.dat"), 1);
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].backupPath, good.backupPath);
    EXPECT_EQ(index.entries[0].documentPath, good.documentPath);
    EXPECT_EQ(index.entries[0].title, good.title);
    EXPECT_EQ(index.entries[0].currentLayer, 2);
    EXPECT_EQ(index.entries[0].visible, good.visible);
    EXPECT_EQ(index.entries[0].constructionShown, 1);
    EXPECT_EQ(index.entries[0].modified, 1);

    const auto with = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> b = whole;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"wrong magic", with([](auto& b) { b[17] = '1'; })},
        {"magic only", std::vector<uint8_t>(whole.begin(), whole.begin() + 18)},
        {"count cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 20)},
        {"entry cut in a string", std::vector<uint8_t>(whole.begin(), whole.begin() + 22 + 700)},
        {"entry cut in the flags", std::vector<uint8_t>(whole.begin(), whole.end() - 12)},
        {"last field cut", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"count above the entries", with([](auto& b) { putAt(b, 18, 2); })},
        {"huge count", with([](auto& b) { putAt(b, 18, INT32_MAX); })},
        {"negative count", with([](auto& b) { putAt(b, 18, -1); })},
        {"layer count 256", with([](auto& b) { putAt(b, 22 + 1556, 256); })},
        {"layer count negative", with([](auto& b) { putAt(b, 22 + 1556, -1); })},
        {"layer count past the end", with([](auto& b) { putAt(b, 22 + 1556, 4); })},
        {"current layer 255", with([](auto& b) { putAt(b, 22 + 1552, 255); })},
        {"current layer negative", with([](auto& b) { putAt(b, 22 + 1552, -1); })},
        {"backup path unterminated",
         with([](auto& b) { std::fill(b.begin() + 22, b.begin() + 22 + 520, 'a'); })},
        {"document path unterminated",
         with([](auto& b) { std::fill(b.begin() + 22 + 520, b.begin() + 22 + 1040, 'a'); })},
        {"title unterminated",
         with([](auto& b) { std::fill(b.begin() + 22 + 1040, b.begin() + 22 + 1552, 'a'); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir / "bad.dat", c.bytes);
        BackupIndex bad;
        bad.entries.resize(3);
        EXPECT_EQ(bad.Read(dir / "bad.dat"), 0);
        EXPECT_TRUE(bad.entries.empty());
    }
    // A folder by that name is no index either.
    fs::create_directories(dir / "folder.dat");
    EXPECT_EQ(index.Read(dir / "folder.dat"), 0);
}

// --- Restoring -----------------------------------------------------------------

// Restoring with both drawings open brings nothing back; after closing
// one, only that one comes back, with its title, current layer, layer
// visibility, construction-lines flag and modified mark; a second restore
// again brings nothing.
TEST_F(WorkBackup, RestoresWhatIsNotOpen)
{
    CFsDoc& a = open(u"a", 0, modelA());
    const fs::path own = dir / "a.rvk";
    ASSERT_EQ(a.WriteDocumentFile(own), 1);
    a.SetPathName(own);
    a.SetTitle(u"");
    a.LockFiles();
    a.activeLayer = 3;
    a.Layer(5).visible = 0;
    a.RootGroup()->constructionShown = 0;
    const std::u16string titleA = a.Title();

    CFsDoc& b = open(u"無題2", 2, modelB());
    b.activeLayer = 2;
    b.Layer(9).visible = 0;
    b.Layer(10).visible = 0;
    b.SetModifiedFlag(1);
    ASSERT_TRUE(SaveWorkBackup(settings));

    LoadWorkBackup(settings);
    EXPECT_EQ(frame_.lastCommand, 33303u);
    EXPECT_TRUE(frame_.createdDocuments.empty());
    EXPECT_TRUE(messages().empty());

    // Close the unsaved one: it alone comes back.
    frame_.documents = {&a};
    LoadWorkBackup(settings);
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(frame_.createdDocuments.size(), 1u);
    CFsDoc& back = *frame_.createdDocuments[0];
    EXPECT_EQ(back.Title(), u"無題2 [更新]");
    EXPECT_EQ(back.IsModified(), 1);
    EXPECT_EQ(back.activeLayer, 2);
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
        EXPECT_EQ(back.Layer(i).visible, i == 9 || i == 10 ? 0 : 1) << i;
    EXPECT_EQ(back.RootGroup()->constructionShown, 1);
    EXPECT_EQ(pixels(back, 2), modelB());
    EXPECT_TRUE(frame_.recentFiles.empty());
    EXPECT_FALSE(docApp().backupRunning);
    EXPECT_EQ(ui_.waitCursorDepth(), 0);
    EXPECT_GE(frame_.layerComboRefreshes, 1);
    // The backup file is nobody's: no lock is left on it.
    EXPECT_FALSE(lockedByOthers(backupFile(1)));

    LoadWorkBackup(settings);
    EXPECT_EQ(frame_.createdDocuments.size(), 1u);

    // Close the saved one: it comes back under its own path, held again.
    a.UnlockFiles();
    frame_.documents = {&back};
    LoadWorkBackup(settings);
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(frame_.createdDocuments.size(), 2u);
    CFsDoc& backA = *frame_.createdDocuments[1];
    EXPECT_EQ(backA.PathName(), own);
    EXPECT_EQ(backA.Title(), titleA);
    EXPECT_EQ(backA.IsModified(), 0);
    EXPECT_EQ(backA.activeLayer, 3);
    EXPECT_EQ(backA.Layer(5).visible, 0);
    EXPECT_EQ(backA.Layer(4).visible, 1);
    EXPECT_EQ(backA.RootGroup()->constructionShown, 0);
    EXPECT_EQ(pixels(backA, 0), modelA());
    EXPECT_TRUE(lockedByOthers(own));
    EXPECT_FALSE(lockedByOthers(backupFile(0)));
    // Restoring leaves the backup as it was.
    EXPECT_TRUE(fs::exists(backupFile(0)));
    EXPECT_TRUE(fs::exists(backupFile(1)));
}

// Each drawing comes back once, however often a hand-made index names it:
// the same entry many times (some forms of which match no restored
// window), one backup file under two titles (the file holds the later
// one's drawing), and one document under two backup files (the first).
TEST_F(WorkBackup, RestoresEachDrawingOnce)
{
    open(u"one", 0, modelA());
    open(u"two", 0, modelB());
    ASSERT_TRUE(SaveWorkBackup(settings));
    const std::u16string b0 = u16path(backupFile(0)), b1 = u16path(backupFile(1));
    const std::u16string own = u16path(dir / "own.rvk");
    const std::u16string ownUpper = u16path(dir / "OWN.rvk");

    const auto times = [](size_t n, const HandEntry& e) { return std::vector<HandEntry>(n, e); };
    struct Case {
        const char* what;
        std::vector<HandEntry> entries;
        std::vector<std::u16string> titles; // of the windows, in order
        std::vector<int> models;            // 0: modelA (Backup0), 1: modelB (Backup1)
    };
    const Case cases[] = {
        {"an unsaved drawing 600 times",
         times(600, {b0, u"", u"無題1", 0, {}, 1, 0}),
         {u"無題1"},
         {0}},
        {"a title holding the mark 600 times",
         times(600, {b0, u"", u"t [更新]", 0, {}, 1, 0}),
         {u"t [更新]"},
         {0}},
        {"a modified drawing titled with a folder 600 times",
         times(600, {b1, u"", u"x/y", 0, {}, 1, 1}),
         {u"y [更新]"},
         {1}},
        {"a saved drawing 600 times",
         times(600, {b1, own, u"own.rvk", 0, {}, 1, 0}),
         {u"own.rvk " + u16path(dir) + u"/"},
         {1}},
        {"one file, two titles",
         {{b0, u"", u"first", 0, {}, 1, 0}, {b0, u"", u"second", 0, {}, 1, 0}},
         {u"second"},
         {0}},
        {"one document, two files",
         {{b0, own, u"own.rvk", 0, {}, 1, 0}, {b1, ownUpper, u"OWN.rvk", 0, {}, 1, 0}},
         {u"own.rvk " + u16path(dir) + u"/"},
         {0}},
        {"two drawings, each twice",
         {{b0, u"", u"p", 0, {}, 1, 0},
          {b1, u"", u"q", 0, {}, 1, 0},
          {b0, u"", u"p", 0, {}, 1, 0},
          {b1, u"", u"q", 0, {}, 1, 0}},
         {u"p", u"q"},
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeAll();
        ui_.reset();
        writeBytes(settings / "Backup.dat", handIndex(c.entries));
        LoadWorkBackup(settings);
        EXPECT_TRUE(messages().empty());
        ASSERT_EQ(frame_.createdDocuments.size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i) {
            CFsDoc& back = *frame_.createdDocuments[i];
            EXPECT_EQ(back.Title(), c.titles[i]);
            EXPECT_EQ(pixels(back, 0), c.models[i] == 0 ? modelA() : modelB());
            back.UnlockFiles();
        }
    }
}

// One restore opens at most its limit of windows and says how many
// drawings it left; a second restore brings those. The limit is lowered to
// 3 here, since every window takes its layer images.
TEST_F(WorkBackup, RestoreStopsAtTheLimit)
{
    open(u"one", 0, modelA());
    ASSERT_TRUE(SaveWorkBackup(settings));
    for (int n = 1; n < 6; ++n)
        fs::copy_file(backupFile(0), backupFile(n));

    struct Case {
        const char* what;
        size_t drawings;
        std::vector<std::u16string> said; // by the first restore
    };
    const Case cases[] = {
        {"one under the limit", 2, {}},
        {"at the limit", 3, {}},
        {"one over", 4, {u"一度に復帰できる図面は 3 個までです\n残りの 1 個は復帰していません"}},
        {"three over", 6, {u"一度に復帰できる図面は 3 個までです\n残りの 3 個は復帰していません"}},
    };
    const auto titleOf = [](size_t n) { return u"d" + toUtf16(std::to_string(n)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeAll();
        ui_.reset();
        std::vector<HandEntry> entries;
        for (size_t n = 0; n < c.drawings; ++n)
            entries.push_back({u16path(backupFile(int(n))), u"", titleOf(n), 0, {}, 1, 0});
        writeBytes(settings / "Backup.dat", handIndex(entries));

        LoadWorkBackup(settings, 3);
        EXPECT_EQ(messages(), c.said);
        ASSERT_EQ(frame_.createdDocuments.size(), std::min<size_t>(c.drawings, 3));
        for (size_t n = 0; n < frame_.createdDocuments.size(); ++n)
            EXPECT_EQ(frame_.createdDocuments[n]->Title(), titleOf(n));
        EXPECT_FALSE(docApp().backupRunning);

        // The three opened now match; the next three come.
        ui_.reset();
        LoadWorkBackup(settings, 3);
        EXPECT_TRUE(messages().empty());
        ASSERT_EQ(frame_.createdDocuments.size(), c.drawings);
        for (size_t n = 0; n < c.drawings; ++n)
            EXPECT_EQ(frame_.createdDocuments[n]->Title(), titleOf(n));
    }
    // The program's own limit, as its message states it.
    EXPECT_EQ(BackupTooManyMessage(kBackupMaxRestored, 2),
              u"一度に復帰できる図面は 64 個までです\n残りの 2 個は復帰していません");
}

// Nothing to restore: no index, a wrong magic, no entries.
TEST_F(WorkBackup, NothingSaved)
{
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> index;
    };
    std::vector<uint8_t> wrongMagic = handIndex({{u"/x/Backup0.rvk", u"", u"t", 0, {}, 1, 0}});
    wrongMagic[0] = 'X';
    const Case cases[] = {
        {"no index", std::nullopt},
        {"wrong magic", wrongMagic},
        {"no entries", handIndex({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_.reset();
        fs::remove(settings / "Backup.dat");
        if (c.index)
            writeBytes(settings / "Backup.dat", *c.index);
        LoadWorkBackup(settings);
        EXPECT_EQ(messages(), std::vector<std::u16string>{kBackupNotSaved});
        EXPECT_TRUE(frame_.createdDocuments.empty());
    }
}

// One backup drawing missing: nothing is restored.
TEST_F(WorkBackup, MissingDrawingRestoresNothing)
{
    open(u"one", 0, modelA());
    open(u"two", 0, modelB());
    ASSERT_TRUE(SaveWorkBackup(settings));
    closeAll();
    ASSERT_TRUE(fs::remove(backupFile(1)));
    LoadWorkBackup(settings);
    EXPECT_EQ(messages(), std::vector<std::u16string>{kBackupFileMissing});
    EXPECT_TRUE(frame_.createdDocuments.empty());
}

// No new window: the restore says so and stops.
TEST_F(WorkBackup, NoWindowStopsTheRestore)
{
    open(u"one", 0, modelA());
    ASSERT_TRUE(SaveWorkBackup(settings));
    closeAll();
    frame_.failDocumentWindows = true;
    LoadWorkBackup(settings);
    EXPECT_EQ(messages(), std::vector<std::u16string>{kBackupCannotOpen});
    EXPECT_TRUE(frame_.documents.empty());
    EXPECT_FALSE(docApp().backupRunning);
}

// A backup drawing that does not read stops the restore: its title does
// not go to the empty drawing the open leaves in its place.
TEST_F(WorkBackup, DamagedDrawingStopsTheRestore)
{
    open(u"one", 0, modelA());
    open(u"two", 0, modelB());
    ASSERT_TRUE(SaveWorkBackup(settings));
    closeAll();
    std::vector<uint8_t> damaged = bytesOf(backupFile(0));
    damaged.resize(100);
    writeBytes(backupFile(0), damaged);
    LoadWorkBackup(settings);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), kBackupCannotOpen);
    for (const auto& doc : frame_.createdDocuments)
        EXPECT_NE(doc->Title(), u"one");
    EXPECT_EQ(frame_.createdDocuments.size(), 1u); // the second is not tried
}

// A disk that fills part-way through a backup (a file-size limit in a
// child process) leaves the previous backup whole and restorable, with no
// file of the new one left over, and the user is told.
TEST_F(WorkBackup, FullDiskKeepsThePreviousBackup)
{
    struct Case {
        const char* what;
        bool firstFits; // the first drawing is written, the second is not
    };
    const Case cases[] = {{"every drawing fails", false}, {"the second drawing fails", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOver();

        open(u"old1", 0, modelC()); // a small drawing first, a larger one second
        CFsDoc& large = open(u"old2", 0, modelA());
        for (int32_t layer = 1; layer < 6; ++layer)
            paint(large, layer, modelA());
        ASSERT_TRUE(SaveWorkBackup(settings));
        const std::vector<uint8_t> oldIndex = bytesOf(settings / "Backup.dat");
        const std::vector<uint8_t> old0 = bytesOf(backupFile(0));
        const std::vector<uint8_t> old1 = bytesOf(backupFile(1));
        ASSERT_LT(old0.size() + 512, old1.size());
        // Both limits let an index of one entry through (22 + 1568 + 4 × 255
        // bytes), so only the rule can keep the old backup.
        const rlim_t limit = c.firstFits ? (old0.size() + old1.size()) / 2 : 2700;
        ASSERT_LT(limit, old1.size());
        ASSERT_LT(c.firstFits ? old0.size() : 2610u, limit);
        for (auto& doc : docs_)
            doc->SetTitle(doc->Title() == u"old1" ? u"new1" : u"new2");

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
            const rlimit size{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(9);
            const bool saved = SaveWorkBackup(settings);
            const std::vector<std::u16string> said = messages();
            const bool told = std::count(said.begin(), said.end(), kCannotSave) == 1;
            ::_exit((saved ? 1 : 0) | (told ? 0 : 2));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: not said exactly once";

        EXPECT_EQ(bytesOf(settings / "Backup.dat"), oldIndex);
        EXPECT_EQ(bytesOf(backupFile(0)), old0);
        EXPECT_EQ(bytesOf(backupFile(1)), old1);
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(settings / "Backup"))
            left.insert(e.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"Backup0.rvk", "Backup1.rvk"}));
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(settings))
            top.insert(e.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string>{"Backup", "Backup.dat"}));

        closeAll();
        LoadWorkBackup(settings);
        EXPECT_TRUE(messages().empty());
        ASSERT_EQ(frame_.createdDocuments.size(), 2u);
        EXPECT_EQ(frame_.createdDocuments[0]->Title(), u"old1");
        EXPECT_EQ(frame_.createdDocuments[1]->Title(), u"old2");
        EXPECT_EQ(pixels(*frame_.createdDocuments[0], 0), modelC());
        EXPECT_EQ(pixels(*frame_.createdDocuments[1], 0), modelA());
    }
}

// New backup files have the permissions the umask gives a new file; an
// index saved over keeps its own.
TEST_F(WorkBackup, FilesTakeTheUmask)
{
    open(u"one", 0, modelA());
    const mode_t before = ::umask(022);
    ASSERT_TRUE(SaveWorkBackup(settings));
    const auto modeOf = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(backupFile(0)), 0644u);
    EXPECT_EQ(modeOf(settings / "Backup.dat"), 0644u);
    ASSERT_EQ(::chmod((settings / "Backup.dat").c_str(), 0600), 0);
    ASSERT_TRUE(SaveWorkBackup(settings));
    EXPECT_EQ(modeOf(backupFile(1)), 0644u);
    EXPECT_EQ(modeOf(settings / "Backup.dat"), 0600u);
    ::umask(before);
}

// --- Killed part-way ------------------------------------------------------------

// Where the child kills itself: inside the n-th document file it writes
// (after half of a write reached the disk), or at the m-th checkpoint of a
// step.
int killInFile = 0;
int filesWrapped = 0;
const char* killAtStep = nullptr;
int killAtOccurrence = 0;
int stepsSeen = 0;

ssize_t passRead(void* cookie, char* buffer, size_t size)
{
    return ::read(::fileno(static_cast<FILE*>(cookie)), buffer, size);
}
ssize_t passWrite(void* cookie, const char* buffer, size_t size)
{
    const int fd = ::fileno(static_cast<FILE*>(cookie));
    if (filesWrapped == killInFile && size > 1) {
        (void)!::write(fd, buffer, size / 2);
        std::raise(SIGKILL);
    }
    return ::write(fd, buffer, size);
}
int passSeek(void* cookie, off64_t* position, int whence)
{
    const off64_t at = ::lseek64(::fileno(static_cast<FILE*>(cookie)), *position, whence);
    if (at < 0)
        return -1;
    *position = at;
    return 0;
}
int passClose(void* cookie)
{
    return std::fclose(static_cast<FILE*>(cookie));
}
FILE* killingWrapper(FILE* f)
{
    ++filesWrapped;
    return ::fopencookie(f, "w+b", {passRead, passWrite, passSeek, passClose});
}
void killingCheckpoint(const char* step)
{
    if (killAtStep && std::strcmp(step, killAtStep) == 0 && ++stepsSeen == killAtOccurrence)
        std::raise(SIGKILL);
}

// A backup writer killed at any point leaves a backup that restores whole:
// the old one until the new index is in place, the new one afterwards.
TEST_F(WorkBackup, KilledWriterLeavesAWholeBackup)
{
    struct Case {
        const char* what;
        int file;
        const char* step;
        int occurrence;
        bool restoresNew;
    };
    const Case cases[] = {
        {"inside the first drawing", 1, nullptr, 0, false},
        {"inside the second drawing", 2, nullptr, 0, false},
        {"between the drawings", 0, "drawing", 1, false},
        {"index written, not in place", 0, "index", 1, false},
        {"index in place, old drawings not deleted", 0, "committed", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOver();

        CFsDoc& one = open(u"old1", 0, modelA());
        CFsDoc& two = open(u"old2", 1, modelB());
        ASSERT_TRUE(SaveWorkBackup(settings));
        one.SetTitle(u"new1");
        paint(one, 0, modelC());
        two.SetTitle(u"new2");
        paint(two, 1, modelA());

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            killInFile = c.file;
            filesWrapped = 0;
            killAtStep = c.step;
            killAtOccurrence = c.occurrence;
            stepsSeen = 0;
            documentFileWrapper = killingWrapper;
            workBackupCheckpoint = killingCheckpoint;
            (void)SaveWorkBackup(settings); // killed on the way
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        closeAll();
        LoadWorkBackup(settings);
        EXPECT_TRUE(messages().empty());
        ASSERT_EQ(frame_.createdDocuments.size(), 2u);
        CFsDoc& backOne = *frame_.createdDocuments[0];
        CFsDoc& backTwo = *frame_.createdDocuments[1];
        EXPECT_EQ(backOne.Title(), c.restoresNew ? u"new1" : u"old1");
        EXPECT_EQ(backTwo.Title(), c.restoresNew ? u"new2" : u"old2");
        EXPECT_EQ(pixels(backOne, 0), c.restoresNew ? modelC() : modelA());
        EXPECT_EQ(pixels(backTwo, 1), c.restoresNew ? modelA() : modelB());

        // The next backup removes the temporary files the killed one left.
        ASSERT_TRUE(SaveWorkBackup(settings));
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(settings))
            top.insert(e.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string>{"Backup", "Backup.dat"}));
        for (const auto& e : fs::directory_iterator(settings / "Backup")) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.starts_with("Backup") && name.ends_with(".rvk")) << name;
        }
    }
}

} // namespace

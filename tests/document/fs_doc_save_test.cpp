// Saving by extension: every document extension with its stamp read back
// from the bytes and by the document reader; TIFF, BMP and PDF raster
// saves read back by libtiff and a small BMP reader against the painted
// layers and the vectors drawn in; pages kept per layer; saved files
// opened back through the open into fresh documents; and the ways a
// save can fail (read-only target, outside programs that fail, hang or
// write garbage, a folder that refuses new files), each of which must
// leave the old target byte for byte and the drawing as it was.
#include "tests/document/fs_doc_save_support.h"

#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/doc_file.h"
#include "document/doc_open.h"
#include "platform/file.h"
#include "platform/text.h"
#include "tests/support/entity_fixtures.h"

namespace {

constexpr char16_t kKeepLayersText[] = u"レイヤを保持して保存しますか？";
constexpr char16_t kReadOnlyText[] = u"ファイルは上書き禁止ファイルです";

class FsDocSave : public SaveTest {
protected:
    // A raster block on layer 0 and one line on it at y = 1 mm (row 10).
    BitModel drawing()
    {
        BitModel m(kHeight, kWidth);
        fillRect(m, 5, 25, 20, 35);
        paint(0, m);
        addLine(1, 1, 5, 1);
        doc->SetModifiedFlag(1);
        return m;
    }
    BitModel pixelsOf(CFsDoc& d, int32_t layer)
    {
        engineCurrentLayerNumber = INT32_MIN;
        d.MakeEngineLayerCurrent(layer);
        BitModel m = saved(d.Layer(layer));
        engineCurrentLayerNumber = INT32_MIN;
        doc->MakeEngineLayerCurrent(doc->activeLayer);
        return m;
    }
};

// The page holds the raster and a line along row `row` from column 10 to
// 50 (1 to 5 mm at 10 pixels per mm); nothing else away from the line.
void expectRasterAndLine(const BitModel& page, const BitModel& raster, uint32_t row)
{
    ASSERT_EQ(page.rows, raster.rows);
    ASSERT_EQ(page.columns, raster.columns);
    for (uint32_t x = 13; x <= 47; ++x)
        EXPECT_TRUE(page.at(x, row - 1) || page.at(x, row) || page.at(x, row + 1))
            << "line at column " << x;
    for (uint32_t y = 0; y < page.rows; ++y)
        for (uint32_t x = 0; x < page.columns; ++x) {
            const bool nearLine = y + 3 >= row && y <= row + 3 && x >= 7 && x <= 53;
            if (!nearLine && page.at(x, y) != raster.at(x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                return;
            }
        }
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// A 1-bit BMP: file header, 40-byte header, two palette entries, rows
// bottom-up padded to 4 bytes.
struct BmpRead {
    BitModel model;
    bool ok = false;
};
BmpRead readBmp(const std::vector<uint8_t>& b)
{
    BmpRead r;
    if (b.size() < 62 || b[0] != 'B' || b[1] != 'M' || u32At(b, 14) != 40 || b[28] != 1)
        return r;
    const uint32_t offset = u32At(b, 10);
    const auto w = static_cast<int32_t>(u32At(b, 18));
    const auto h = static_cast<int32_t>(u32At(b, 22));
    if (w <= 0 || h <= 0)
        return r;
    const bool oneIsBlack = b[58] + b[59] + b[60] == 0;
    const size_t stride = (size_t(w) + 31) / 32 * 4;
    if (b.size() < offset + stride * size_t(h))
        return r;
    r.model = BitModel(uint32_t(h), uint32_t(w));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool bit =
                (b[offset + size_t(h - 1 - y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1;
            r.model.at(uint32_t(x), uint32_t(y)) = bit == oneIsBlack;
        }
    r.ok = true;
    return r;
}

// Lets root feel what another user would: without CAP_DAC_OVERRIDE a
// folder without write permission refuses new files.
class WithoutDacOverride {
public:
    WithoutDacOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        changed_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutDacOverride()
    {
        if (changed_)
            (void)syscall(SYS_capset, &header_, saved_); // permitted still holds it
    }
    WithoutDacOverride(const WithoutDacOverride&) = delete;
    WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Document extensions

TEST_F(FsDocSave, EveryDocumentExtensionWritesItsStamp)
{
    struct Case {
        const char* name;
        size_t offset; // of the stamp in the file
        uint32_t stamp;
    };
    // Stamps up to 20031125 share the header of 20001020; the oldest form
    // has no TIFF header before its stamp.
    const Case cases[] = {
        {"d.rvd", 0, 19980918}, {"d.RVZ", 8, 20001020}, {"d.rvx", 8, 20001020},
        {"d.zuz", 8, 20170930}, {"d.rvf", 8, 20191205}, {"d.rvg", 8, 20200720},
        {"d.rvh", 8, 20210908}, {"d.Rvi", 8, 20220805}, {"d.rvj", 8, 20230721},
        {"d.rvk", 8, 20240717}, {"d", 8, 20240717},
    };
    const BitModel raster = drawing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->SetModifiedFlag(1);
        const std::filesystem::path target = dir / c.name;
        ASSERT_EQ(doc->OnSaveDocument(target), 1);
        const std::vector<uint8_t> bytes = bytesOf(target);
        ASSERT_GE(bytes.size(), c.offset + 4);
        EXPECT_EQ(u32At(bytes, c.offset), c.stamp);
        EXPECT_EQ(doc->IsModified(), 0);
        EXPECT_EQ(doc->Title().find(kModifiedMark), std::u16string::npos);
        EXPECT_EQ(doc->PathName(), target);
        ASSERT_FALSE(frame.recentFiles.empty());
        EXPECT_EQ(frame.recentFiles.back(), target);

        CFsDoc back;
        ASSERT_EQ(back.ReadDocumentFile(target), 1);
        ASSERT_TRUE(back.CreateMissingLayers());
        EXPECT_EQ(back.RootGroup()->Count(), 1);
        EXPECT_EQ(pixelsOf(back, 0), raster);
    }
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(logLines().empty()) << "no outside program for a document file";
    EXPECT_TRUE(noLeftovers());
}

// ---------------------------------------------------------------------------
// Raster saves

// One layer in use: one page of everything, no question; the drawing keeps
// its vectors, so it stays modified (2) and takes the new path.
TEST_F(FsDocSave, TiffSaveDrawsTheVectorsIntoOnePage)
{
    const BitModel raster = drawing();
    const DocState before = Capture();
    const int32_t records = undo().RecordCount();
    const std::filesystem::path target = dir / "x.tif";
    ASSERT_EQ(doc->OnSaveDocument(target), 1);

    const std::vector<BitModel> pages = readPages(target);
    ASSERT_EQ(pages.size(), 1u);
    expectRasterAndLine(pages[0], raster, 10);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(doc->IsModified(), 2);
    EXPECT_NE(doc->Title().find(kModifiedMark), std::u16string::npos);
    EXPECT_EQ(doc->PathName(), target);
    EXPECT_EQ(frame.recentFiles, std::vector<std::filesystem::path>{target});
    EXPECT_EQ(Describe(Capture(), before), "");
    EXPECT_EQ(undo().RecordCount(), records);

    // The page manager finished T in the private folder, which is gone.
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].rfind("TmTIFFMGR 0 ", 0), 0u) << log[0];
    const std::filesystem::path t = log[0].substr(12);
    EXPECT_EQ(t.parent_path().parent_path(), temp);
    EXPECT_EQ(t.filename().string().rfind("TSQ", 0), 0u);
    EXPECT_TRUE(noLeftovers());
}

TEST_F(FsDocSave, BmpSaveKeepsThePath)
{
    const BitModel raster = drawing();
    const std::filesystem::path named = dir / "a.rvk";
    doc->SetPathName(named);
    const std::filesystem::path target = dir / "x.BMP";
    ASSERT_EQ(doc->OnSaveDocument(target), 1);
    const BmpRead bmp = readBmp(bytesOf(target));
    ASSERT_TRUE(bmp.ok);
    expectRasterAndLine(bmp.model, raster, 10);
    EXPECT_EQ(doc->PathName(), named);
    EXPECT_TRUE(frame.recentFiles.empty());
    EXPECT_EQ(doc->IsModified(), 2);
    EXPECT_TRUE(logLines().empty()) << "a bitmap needs no page manager";
    EXPECT_TRUE(noLeftovers());
}

// Three layers in use, pages kept: one page per layer, the first with its
// vectors burned in under an undo record that the save takes back.
TEST_F(FsDocSave, KeepLayersWritesOnePagePerLayerAndTakesTheBurnBack)
{
    BitModel a(kHeight, kWidth), b(kHeight, kWidth), c(kHeight, kWidth);
    fillRect(a, 5, 25, 20, 35);
    fillRect(b, 30, 20, 45, 30);
    fillRect(c, 50, 5, 55, 15);
    paint(0, a);
    paint(1, b);
    paint(2, c);
    addLine(1, 1, 5, 1, 0);
    addLine(1, 3, 5, 3, 2);
    doc->Layer(3).visible = 0;
    doc->SetModifiedFlag(1);
    const DocState before = Capture(3);
    const int32_t records = undo().RecordCount();
    const int32_t index = undo().CurrentIndex();

    // Pages kept as TIFF and as PDF (the converter gets every page), and a
    // save that fails after the burn: each takes the burn back.
    struct Case {
        const char* target;
        bool garbage; // the page manager spoils T
    };
    for (const Case& k : {Case{"k.tif", false}, Case{"k.pdf", false}, Case{"k2.tif", true}}) {
        SCOPED_TRACE(k.target);
        if (k.garbage)
            writeProgram(kTiffManagerProgram, "echo junk > \"$2\"\nexit 0\n");
        ui.reset();
        ui.queueAnswer(MessageAnswer::Yes);
        const std::filesystem::path target = dir / k.target;
        EXPECT_EQ(doc->OnSaveDocument(target), k.garbage ? 0 : 1);
        ASSERT_FALSE(ui.messages().empty());
        EXPECT_NE(ui.messages()[0].text.find(kKeepLayersText), std::u16string::npos);

        if (!k.garbage) {
            std::filesystem::path tiff = target;
            if (target.extension() == ".pdf") {
                const std::vector<uint8_t> pdf = bytesOf(target);
                ASSERT_GT(pdf.size(), 9u);
                tiff = dir / "inside.tif";
                writeBytes(tiff, std::vector<uint8_t>(pdf.begin() + 9, pdf.end()));
            }
            const std::vector<BitModel> pages = readPages(tiff);
            ASSERT_EQ(pages.size(), 3u);
            expectRasterAndLine(pages[0], a, 10);
            EXPECT_EQ(pages[1], b);
            expectRasterAndLine(pages[2], c, 30);
            EXPECT_EQ(doc->IsModified(), 2);
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_EQ(doc->IsModified(), 2) << "as the earlier save left it";
        }
        EXPECT_EQ(Describe(Capture(3), before), "");
        EXPECT_EQ(undo().RecordCount(), records);
        EXPECT_EQ(undo().CurrentIndex(), index);
        EXPECT_EQ(doc->Layer(3).visible, 0);
        EXPECT_EQ(doc->Layer(1).visible, 1);
        EXPECT_EQ(doc->Layer(2).visible, 1);
        EXPECT_TRUE(noLeftovers());
    }
}

// PDF: an existing PDF is converted to pages, the new page merged in by
// the page manager and the whole converted back; a plain Save of a
// one-page PDF, or a new PDF, is simply converted.
TEST_F(FsDocSave, PdfSaveConvertsAndMergesThroughTheTools)
{
    struct Case {
        const char* name;
        bool exists;
        int existingPages;
        bool plainSave;
        bool merged;
    };
    const Case cases[] = {
        {"new", false, 0, false, false},
        {"two pages", true, 2, false, true},
        {"two pages, plain save", true, 2, true, true},
        {"one page, plain save", true, 1, true, false},
    };
    BitModel raster(kHeight, kWidth);
    fillRect(raster, 5, 25, 20, 35);
    paint(0, raster);
    BitModel p1(kHeight, kWidth), p2(kHeight, kWidth);
    fillRect(p1, 1, 1, 10, 10);
    fillRect(p2, 40, 20, 50, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path target = dir / "x.pdf";
        std::filesystem::remove(target);
        std::filesystem::remove(logFile());
        if (c.exists) {
            std::vector<BitModel> old{p1};
            if (c.existingPages == 2)
                old.push_back(p2);
            writePages(dir / "old.tif", old, kDpi);
            writeBytes(target, fakePdf(bytesOf(dir / "old.tif")));
        }
        installFakePdfConverter(c.existingPages);
        docApp().plainSave = c.plainSave;
        const int saved = doc->OnSaveDocument(target);
        docApp().plainSave = false;
        ASSERT_EQ(saved, 1);

        std::vector<std::string> log = logLines();
        ASSERT_GE(log.size(), 2u);
        ASSERT_EQ(log.front().rfind("TmTIFFMGR 0 ", 0), 0u);
        const std::string t = log.front().substr(12);
        const std::string t0 = t.substr(0, t.size() - 4) + "_0.tif";
        std::vector<std::string> want{"TmTIFFMGR 0 " + t};
        if (c.plainSave)
            want.push_back("Vellpage64 " + target.string());
        if (c.merged) {
            want.push_back("Vellpage64 " + target.string() + " " + t0 + " 254");
            want.push_back("TmTIFFMGR 2 " + t0 + " " + t);
        }
        ASSERT_EQ(log.back().rfind("Vellpage64 " + t0 + " ", 0), 0u) << log.back();
        want.push_back(log.back());
        EXPECT_EQ(log, want);
        EXPECT_EQ(
            std::filesystem::path(log.back().substr(want.back().rfind(' ') + 1)).parent_path(),
            std::filesystem::path(t).parent_path())
            << "the PDF is made in the private folder";

        // The fake PDF carries the TIFF it was made from.
        std::vector<uint8_t> pdf = bytesOf(target);
        ASSERT_GT(pdf.size(), 9u);
        EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
        writeBytes(dir / "inside.tif", std::vector<uint8_t>(pdf.begin() + 9, pdf.end()));
        const std::vector<BitModel> pages = readPages(dir / "inside.tif");
        std::vector<BitModel> expected;
        if (c.merged) {
            expected.push_back(p1);
            if (c.existingPages == 2)
                expected.push_back(p2);
        }
        expected.push_back(raster);
        EXPECT_EQ(pages, expected);
        EXPECT_EQ(doc->PathName(), target);
        EXPECT_TRUE(noLeftovers());
    }
}

// A plain Save of a single-page TIFF replaces it; otherwise the new page
// is merged into the existing file.
TEST_F(FsDocSave, ExistingTiffIsReplacedOrMergedInto)
{
    const BitModel raster = drawing();
    BitModel old(kHeight, kWidth);
    fillRect(old, 40, 20, 50, 30);
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain save" : "save as");
        const std::filesystem::path target = dir / "m.tif";
        writePages(target, {old}, kDpi);
        std::filesystem::remove(logFile());
        docApp().plainSave = plain;
        const int saved = doc->OnSaveDocument(target);
        docApp().plainSave = false;
        ASSERT_EQ(saved, 1);
        const std::vector<BitModel> pages = readPages(target);
        ASSERT_EQ(pages.size(), plain ? 1u : 2u);
        if (!plain) {
            EXPECT_EQ(pages[0], old);
        }
        expectRasterAndLine(pages.back(), raster, 10);
        EXPECT_EQ(logLines().size(), plain ? 1u : 2u);
        EXPECT_TRUE(noLeftovers());
    }
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(FsDocSave, ReadOnlyTargetIsRefused)
{
    drawing();
    for (const char* name : {"r.rvk", "r.tif", "r.pdf"}) {
        SCOPED_TRACE(name);
        ui.reset();
        const std::filesystem::path target = dir / name;
        writeBytes(target, {'o', 'l', 'd'});
        ::chmod(target.c_str(), 0444);
        EXPECT_EQ(doc->OnSaveDocument(target), 0);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, kReadOnlyText);
        EXPECT_EQ(bytesOf(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(doc->IsModified(), 1);
        EXPECT_TRUE(doc->PathName().empty());
    }
    EXPECT_TRUE(logLines().empty());
    EXPECT_TRUE(frame.recentFiles.empty());
}

// Outside programs that answer failure, hang, are missing or write
// garbage: a clear message, the old target byte for byte, the drawing as
// it was and nothing left behind.
TEST_F(FsDocSave, FailingProgramsLeaveTheTargetAndTheDrawing)
{
    struct Case {
        const char* name;
        const char* target;
        const char* program; // replaced by `body`; empty body: removed
        const char* body;
        const char16_t* message; // the start of the message shown
    };
    const char16_t* notRun = u"補助プログラムを実行できませんでした";
    const char16_t* failed = u"補助プログラムがファイルを作れませんでした";
    const char16_t* garbage = u"補助プログラムの出力ファイルが不正です";
    const Case cases[] = {
        {"merge answers 0", "f.tif", kTiffManagerProgram,
         "[ \"$1\" = 2 ] && { cat \"$3\" >> \"$2\"; exit 0; }\nexit 0\n", failed},
        {"merge hangs", "f.tif", kTiffManagerProgram, "[ \"$1\" = 2 ] && exec sleep 30\nexit 0\n",
         notRun},
        {"merge writes garbage", "f.tif", kTiffManagerProgram,
         "[ \"$1\" = 2 ] && { echo junk > \"$2\"; exit 1; }\nexit 0\n", garbage},
        {"finish writes garbage", "f.tif", kTiffManagerProgram, "echo junk > \"$2\"\nexit 0\n",
         garbage},
        {"manager missing", "f.tif", kTiffManagerProgram, "", notRun},
        {"pdf to pages hangs", "f.pdf", kPdfPageProgram, "exec sleep 30\n", notRun},
        {"pdf to pages writes garbage", "f.pdf", kPdfPageProgram,
         "[ $# -eq 3 ] && { echo junk > \"$2\"; exit 1; }\nexit 1\n", garbage},
        {"pages to pdf answers 0", "f.pdf", kPdfPageProgram,
         "[ $# -eq 3 ] && { tail -c +10 \"$1\" > \"$2\"; exit 1; }\n"
         "{ printf '%%PDF-1.4\\n'; cat \"$1\"; } > \"$2\"; exit 0\n",
         failed},
        {"pages to pdf writes garbage", "f.pdf", kPdfPageProgram,
         "[ $# -eq 3 ] && { tail -c +10 \"$1\" > \"$2\"; exit 1; }\necho junk > \"$2\"; exit 1\n",
         garbage},
    };
    drawing();
    (void)SetAuxProgramTimeouts({std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)});
    BitModel old(kHeight, kWidth);
    fillRect(old, 40, 20, 50, 30);
    writePages(dir / "old.tif", {old}, kDpi);
    const std::vector<uint8_t> oldTiff = bytesOf(dir / "old.tif");
    const DocState before = Capture();
    const std::u16string title = doc->Title();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.reset();
        installFakeTiffManager();
        installFakePdfConverter(1);
        const std::filesystem::path program = tools / c.program;
        if (*c.body)
            writeProgram(c.program, c.body);
        else
            std::filesystem::remove(program);
        const std::filesystem::path target = dir / c.target;
        const std::vector<uint8_t> content =
            target.extension() == ".pdf" ? fakePdf(oldTiff) : oldTiff;
        writeBytes(target, content);

        EXPECT_EQ(doc->OnSaveDocument(target), 0);
        EXPECT_EQ(bytesOf(target), content);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text.rfind(c.message, 0), 0u);
        EXPECT_EQ(doc->IsModified(), 1);
        EXPECT_EQ(doc->Title(), title);
        EXPECT_TRUE(doc->PathName().empty());
        EXPECT_EQ(Describe(Capture(), before), "");
        EXPECT_TRUE(noLeftovers());
    }
    EXPECT_TRUE(frame.recentFiles.empty());
}

// A folder that takes no new file: the document file and the raster save
// both fail with 50016 and the old target stays.
TEST_F(FsDocSave, UnwritableFolderLeavesTheTarget)
{
    drawing();
    const std::filesystem::path folder = dir / "locked";
    std::filesystem::create_directories(folder);
    // A plain Save replaces the single-page TIFF rather than merging.
    writePages(folder / "u.tif", {BitModel(kHeight, kWidth)}, kDpi);
    writeBytes(folder / "u.rvk", {'o', 'l', 'd'});
    writeBytes(folder / "u.bmp", {'o', 'l', 'd'});
    ::chmod(folder.c_str(), 0555);
    docApp().plainSave = true;
    {
        WithoutDacOverride asUser;
        for (const char* name : {"u.rvk", "u.tif", "u.bmp"}) {
            SCOPED_TRACE(name);
            ui.reset();
            const std::vector<uint8_t> old = bytesOf(folder / name);
            EXPECT_EQ(doc->OnSaveDocument(folder / name), 0);
            EXPECT_EQ(bytesOf(folder / name), old);
            ASSERT_FALSE(ui.messages().empty());
            EXPECT_EQ(ui.messages().back().text, kCannotSave);
            EXPECT_EQ(doc->IsModified(), 1);
        }
    }
    docApp().plainSave = false;
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              3);
    EXPECT_TRUE(noLeftovers());
}

// The saved file is held against writers afterwards; a failed save holds
// the old one again.
TEST_F(FsDocSave, LocksFollowTheSavedFile)
{
    drawing();
    const auto locked = [](const std::filesystem::path& p) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::close(fd);
        return held;
    };
    const std::filesystem::path first = dir / "l.rvk";
    ASSERT_EQ(doc->OnSaveDocument(first), 1);
    EXPECT_TRUE(locked(first));
    const std::filesystem::path refused = dir / "ro.rvk";
    writeBytes(refused, {'x'});
    ::chmod(refused.c_str(), 0444);
    EXPECT_EQ(doc->OnSaveDocument(refused), 0);
    EXPECT_TRUE(locked(first));
    EXPECT_FALSE(locked(refused));
    const std::filesystem::path second = dir / "l2.rvk";
    ASSERT_EQ(doc->OnSaveDocument(second), 1);
    EXPECT_TRUE(locked(second));
    EXPECT_FALSE(locked(first));
}

// ---------------------------------------------------------------------------
// Saved files opened back

namespace {

// What an entity written at `stamp` keeps: older forms clamp layers and
// pens (the oldest keeps neither), and nothing opens selected.
std::string keptAt(const CKRsVt& e, uint32_t stamp)
{
    std::unique_ptr<CKRsVt> copy = e.Clone();
    copy->AndStatus(~kStatusSelected);
    if (stamp < stamp::kLayerAndPen) {
        copy->layer = copy->pen = 0;
    } else {
        if (stamp < stamp::kFullLayers && copy->layer > 63)
            copy->layer = 63;
        if (stamp < stamp::kAllPens && copy->pen > 30)
            copy->pen = 0;
    }
    return Describe(*copy);
}

} // namespace

// Every document extension saved by the save and opened back by the open
// into a fresh document: each layer's pixels as painted (the oldest form
// merges them into its one layer) and the entities as the stamp keeps
// them.
TEST_F(FsDocSave, SavedDocumentFilesOpenBack)
{
    struct Case {
        const char* name;
        uint32_t stamp;
    };
    const Case cases[] = {
        {"o.rvd", 19980918}, {"o.rvz", 20001020}, {"o.rvx", 20031125}, {"o.zuz", 20170930},
        {"o.rvf", 20191205}, {"o.rvg", 20200720}, {"o.rvh", 20210908}, {"o.rvi", 20220805},
        {"o.rvj", 20230721}, {"o.rvk", 20240717}, {"o", 20240717},
    };
    BitModel a(kHeight, kWidth), b(kHeight, kWidth), c(kHeight, kWidth);
    fillRect(a, 5, 25, 20, 35);
    fillRect(b, 30, 20, 45, 30);
    fillRect(c, 50, 5, 55, 15);
    paint(0, a);
    paint(3, b);
    paint(40, c);
    for (auto& e : MakeSampleEntities())
        if (e->GetType() != kTypePenSketch) {
            ASSERT_GT(root().AppendEntity(std::move(e), 1), 0);
        }
    addLine(1, 1, 5, 1, 3);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ui.reset();
        doc->SetModifiedFlag(1);
        const std::filesystem::path target = dir / k.name;
        ASSERT_EQ(doc->OnSaveDocument(target), 1);
        doc->UnlockFiles(); // as if another program had saved it
        std::vector<std::string> want;
        for (int32_t i = 0; i < root().Count(); ++i) {
            CKRsVtGrp probe;
            probe.header.version = k.stamp;
            if (probe.IsWritableInVersion(root().At(i)))
                want.push_back(keptAt(*root().At(i), k.stamp));
        }

        CFsDoc back;
        ASSERT_EQ(back.OnOpenDocument(target), 1);
        EXPECT_TRUE(ui.messages().empty());
        EXPECT_EQ(back.PathName(), target);
        EXPECT_EQ(back.IsModified(), 0);
        std::vector<std::string> got;
        for (int32_t i = 0; i < back.RootGroup()->Count(); ++i)
            got.push_back(Describe(*back.RootGroup()->At(i)));
        EXPECT_EQ(got, want);
        if (k.stamp < stamp::kLayerAndPen) {
            EXPECT_EQ(pixelsOf(back, 0), orModels(orModels(a, b), c));
        } else {
            EXPECT_EQ(pixelsOf(back, 0), a);
            EXPECT_EQ(pixelsOf(back, 3), b);
            EXPECT_EQ(pixelsOf(back, 40), c);
            EXPECT_EQ(blackCount(pixelsOf(back, 1)), 0u);
        }
        back.OnCloseDocument();
        EXPECT_TRUE(noLeftovers());
    }
}

// A TIFF of one page, saved by the save and opened back by the open:
// layer 0 holds the raster with the line drawn in. A bitmap the save
// writes is for other programs: the raster file library reads no BMP, so
// opening it says the image is not supported and leaves nothing open,
// while the file itself (read here) holds the same picture.
TEST_F(FsDocSave, SavedRasterFilesOpenBack)
{
    const BitModel raster = drawing();
    for (const char* name : {"o.tif", "o.TIFF", "o.bmp"}) {
        SCOPED_TRACE(name);
        ui.reset();
        doc->SetModifiedFlag(1);
        const std::filesystem::path target = dir / name;
        ASSERT_EQ(doc->OnSaveDocument(target), 1);
        doc->UnlockFiles();

        CFsDoc back;
        if (target.extension() == ".bmp") {
            EXPECT_EQ(back.OnOpenDocument(target), 0);
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_EQ(ui.messages()[0].text, kRasterNotLoadable);
            EXPECT_TRUE(back.PathName().empty());
            EXPECT_FALSE(back.HasLayerTable());
            const BmpRead bmp = readBmp(bytesOf(target));
            ASSERT_TRUE(bmp.ok);
            expectRasterAndLine(bmp.model, raster, 10);
            EXPECT_TRUE(noLeftovers());
            continue;
        }
        ASSERT_EQ(back.OnOpenDocument(target), 1)
            << (ui.messages().empty() ? std::string("no message") : toUtf8(ui.messages()[0].text));
        EXPECT_TRUE(ui.messages().empty());
        EXPECT_EQ(back.PathName(), target);
        EXPECT_EQ(back.RootGroup()->Count(), 0);
        EXPECT_EQ(back.resolutionX, kDpi);
        expectRasterAndLine(pixelsOf(back, 0), raster, 10);
        EXPECT_EQ(blackCount(pixelsOf(back, 1)), 0u);
        back.OnCloseDocument();
        EXPECT_TRUE(noLeftovers());
    }
}

// Layers kept as pages of a TIFF open back as layers, one page each, with
// each layer's vectors drawn into its page.
TEST_F(FsDocSave, KeptLayersOpenBackAsLayers)
{
    BitModel a(kHeight, kWidth), b(kHeight, kWidth), c(kHeight, kWidth);
    fillRect(a, 5, 25, 20, 35);
    fillRect(b, 30, 20, 45, 30);
    fillRect(c, 50, 5, 55, 15);
    paint(0, a);
    paint(1, b);
    paint(2, c);
    addLine(1, 1, 5, 1, 0);
    addLine(1, 3, 5, 3, 2);
    doc->SetModifiedFlag(1);
    const std::filesystem::path target = dir / "kept.tif";
    ui.queueAnswer(MessageAnswer::Yes); // keep the layers
    ASSERT_EQ(doc->OnSaveDocument(target), 1);
    doc->UnlockFiles();

    ui.reset();
    ui.queueAnswer(MessageAnswer::Yes); // read every page
    CFsDoc back;
    ASSERT_EQ(back.OnOpenDocument(target), 1);
    ASSERT_EQ(ui.messages().size(), 1u) << "only the several-pages question";
    expectRasterAndLine(pixelsOf(back, 0), a, 10);
    EXPECT_EQ(pixelsOf(back, 1), b);
    expectRasterAndLine(pixelsOf(back, 2), c, 30);
    EXPECT_EQ(blackCount(pixelsOf(back, 3)), 0u);
    back.OnCloseDocument();
    EXPECT_TRUE(noLeftovers());
}

// ---------------------------------------------------------------------------
// Links, modes, full disks and killed saves

namespace {

// The names in `folder` that a save's temporary or pending files carry.
std::set<std::string> temporariesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find("TSQ") != std::string::npos)
            names.insert(e.path().filename().string());
    return names;
}

// Kills the process halfway through the first write to the document file.
ssize_t killingWrite(void* cookie, const char* buffer, size_t size)
{
    (void)!::write(::fileno(static_cast<FILE*>(cookie)), buffer, size / 2);
    std::raise(SIGKILL);
    return -1;
}
ssize_t passingRead(void* cookie, char* buffer, size_t size)
{
    return ::read(::fileno(static_cast<FILE*>(cookie)), buffer, size);
}
int passingSeek(void* cookie, off64_t* position, int whence)
{
    const off64_t at = ::lseek64(::fileno(static_cast<FILE*>(cookie)), *position, whence);
    if (at < 0)
        return -1;
    *position = at;
    return 0;
}
int passingClose(void* cookie)
{
    return std::fclose(static_cast<FILE*>(cookie));
}
FILE* killingWrapper(FILE* f)
{
    return ::fopencookie(f, "w+b", {passingRead, killingWrite, passingSeek, passingClose});
}

const char* killStep = nullptr;
void killingCheckpoint(const char* step)
{
    if (killStep && std::strcmp(step, killStep) == 0)
        std::raise(SIGKILL);
}

// Another process that holds a save temporary in `folder` until it goes.
class LiveWriter {
public:
    explicit LiveWriter(const std::filesystem::path& folder)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            std::filesystem::path made;
            const int fd = createSaveTemporary(folder, &made);
            const std::string name = fd >= 0 ? made.filename().string() : "";
            (void)!::write(ready[1], name.data(), name.size());
            ::close(ready[1]);
            char c;
            (void)!::read(release[0], &c, 1); // until the test lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char buffer[64];
        ssize_t n;
        while ((n = ::read(ready[0], buffer, sizeof buffer)) > 0)
            name_.append(buffer, static_cast<size_t>(n));
        ::close(ready[0]);
    }
    ~LiveWriter()
    {
        if (release_ >= 0)
            ::close(release_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    LiveWriter(const LiveWriter&) = delete;
    LiveWriter& operator=(const LiveWriter&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    std::string name_;
};

mode_t modeOf(const std::filesystem::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// A save through a link writes the file the link leads to, which keeps its
// mode or, when new, takes the umask's; the link stays a link. Each kind
// of save is read back: documents by the reader, TIFF by libtiff, BMP by
// hand.
TEST_F(FsDocSave, SavingThroughALinkWritesItsFileAndKeepsTheLink)
{
    const BitModel raster = drawing();
    struct Case {
        const char* name;
        bool relative;                  // the link's text
        std::optional<mode_t> existing; // the mode of the file it leads to
        mode_t umask;
        mode_t expected;
    };
    const Case cases[] = {
        {"a.rvk", true, 0664, 077, 0664},  {"b.rvk", false, std::nullopt, 077, 0600},
        {"c.rvd", true, 0640, 022, 0640},  {"d.rvd", false, std::nullopt, 022, 0644},
        {"e.bmp", true, 0664, 077, 0664},  {"f.bmp", false, std::nullopt, 022, 0644},
        {"g.tif", true, 0640, 077, 0640},  {"h.tif", false, std::nullopt, 077, 0600},
        {"i.rvk", false, 0600, 022, 0600},
    };
    const std::filesystem::path real = dir / "real";
    std::filesystem::create_directories(real);
    docApp().plainSave = true; // a single-page TIFF is replaced, not merged into
    const mode_t before = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.reset();
        const std::filesystem::path file = real / c.name;
        const std::filesystem::path link = dir / c.name;
        const std::string ext = file.extension().string();
        if (c.existing) {
            if (ext == ".tif")
                writePages(file, {BitModel(kHeight, kWidth)}, kDpi);
            else
                writeBytes(file, {'o', 'l', 'd'});
            ASSERT_EQ(::chmod(file.c_str(), *c.existing), 0);
            if (ext == ".rvd") {
                std::filesystem::path sibling = file;
                sibling.replace_extension(".rvr");
                writeBytes(sibling, {'o', 'l', 'd'});
                ASSERT_EQ(::chmod(sibling.c_str(), *c.existing), 0);
            }
        }
        std::filesystem::create_symlink(c.relative ? std::filesystem::path("real") / c.name : file,
                                        link);
        doc->SetModifiedFlag(1);
        ::umask(c.umask);
        const int saved = doc->OnSaveDocument(link);
        ::umask(022);
        ASSERT_EQ(saved, 1);
        EXPECT_TRUE(ui.messages().empty());
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link),
                  c.relative ? std::filesystem::path("real") / c.name : file);
        EXPECT_EQ(modeOf(file), c.expected);
        if (ext == ".rvk" || ext == ".rvd") {
            doc->UnlockFiles();
            CFsDoc back;
            ASSERT_EQ(back.ReadDocumentFile(file), 1);
            ASSERT_TRUE(back.CreateMissingLayers());
            EXPECT_EQ(back.RootGroup()->Count(), 1);
            EXPECT_EQ(pixelsOf(back, 0), raster);
            if (ext == ".rvd") {
                std::filesystem::path sibling = file;
                sibling.replace_extension(".rvr");
                EXPECT_EQ(modeOf(sibling), c.expected);
            }
        } else if (ext == ".tif") {
            const std::vector<BitModel> pages = readPages(file);
            ASSERT_EQ(pages.size(), 1u);
            expectRasterAndLine(pages[0], raster, 10);
        } else {
            const BmpRead bmp = readBmp(bytesOf(file));
            ASSERT_TRUE(bmp.ok);
            expectRasterAndLine(bmp.model, raster, 10);
        }
        EXPECT_TRUE(temporariesIn(dir).empty());
        EXPECT_TRUE(temporariesIn(real).empty());
    }
    ::umask(before);
    docApp().plainSave = false;
}

// A disk that fills up during a save: the old file stays, nothing is left
// behind and "cannot save" is said once, also when a page writer has met
// the full disk first. The limit falls inside the first raster page of
// each file.
TEST_F(FsDocSave, AFullDiskSaysSoOnceAndLeavesTheOldFile)
{
    drawing();
    addLine(1, 3, 5, 3);
    struct Case {
        const char* name;
        const char* sized; // the file whose probe size sets the limit
    };
    const Case cases[] = {
        {"f.rvk", "f.rvk"}, {"f.rvd", "f.rvr"}, {"f.bmp", "f.bmp"}, {"f.tif", "f.tif"}};
    docApp().plainSave = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path probe = dir / "probe";
        std::filesystem::create_directories(probe);
        ASSERT_EQ(doc->OnSaveDocument(probe / c.name), 1);
        doc->UnlockFiles();
        const std::vector<uint8_t> whole = bytesOf(probe / c.sized);
        // Where the first page starts: after the document's own records,
        // or after the 8-byte header of a TIFF.
        const uint32_t pageAt = std::string(c.sized).ends_with(".rvk")   ? u32At(whole, 4)
                                : std::string(c.sized).ends_with(".bmp") ? 62
                                                                         : 8;
        ASSERT_LT(pageAt + 16, whole.size());
        const rlim_t limit = pageAt + 16;

        const std::filesystem::path target = dir / c.name;
        if (std::string(c.name).ends_with(".tif"))
            writePages(target, {BitModel(kHeight, kWidth)}, kDpi);
        else
            writeBytes(target, {'o', 'l', 'd'});
        const std::vector<uint8_t> old = bytesOf(target);
        ui.reset();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
            const rlimit size{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(99);
            const int saved = doc->OnSaveDocument(target);
            int said = 0;
            for (const auto& m : ui.messages())
                said += m.text == kCannotSave;
            ::_exit(saved != 0 ? 98 : said);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << "times \"cannot save\" was said (98: saved)";
        EXPECT_EQ(bytesOf(target), old);
        EXPECT_TRUE(temporariesIn(dir).empty());
        EXPECT_TRUE(noLeftovers());
        std::filesystem::remove_all(probe);
    }
    docApp().plainSave = false;
}

// A save killed part way leaves its temporary files; the next save into
// the folder removes them, but not the one a live writer holds.
TEST_F(FsDocSave, TheNextSaveRemovesWhatKilledSavesLeft)
{
    const BitModel raster = drawing();
    struct Case {
        const char* name;
        bool inTheWrites; // killed while writing the document file
        const char* step; // else killed at this step
    };
    const Case cases[] = {
        {"k.rvk", true, nullptr},      {"k.rvd", true, nullptr},
        {"k.rvd", false, "written"},   {"k.rvd", false, "raster pending"},
        {"k.rvd", false, "committed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.step ? c.step : "in the writes"));
        const std::filesystem::path target = dir / c.name;
        doc->SetModifiedFlag(1);
        ASSERT_EQ(doc->OnSaveDocument(target), 1);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.inTheWrites)
                documentFileWrapper = killingWrapper;
            killStep = c.step;
            documentSaveCheckpoint = killingCheckpoint;
            (void)doc->OnSaveDocument(target);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_FALSE(temporariesIn(dir).empty()) << "the kill left something";

        const LiveWriter live(dir);
        ASSERT_FALSE(live.name().empty());
        ui.reset();
        doc->SetModifiedFlag(1);
        ASSERT_EQ(doc->OnSaveDocument(target), 1);
        EXPECT_TRUE(ui.messages().empty());
        EXPECT_EQ(temporariesIn(dir), std::set<std::string>{live.name()});
        doc->UnlockFiles();
        CFsDoc back;
        ASSERT_EQ(back.ReadDocumentFile(target), 1);
        EXPECT_EQ(pixelsOf(back, 0), raster);
    }
}

// The two-file form killed at every step of its save: reading afterwards
// gives the old pair or the new one whole, never the raster of one with the
// vectors of the other, and leaves nothing pending.
TEST_F(FsDocSave, ATwoFileSaveKilledAnywhereLeavesOnePairWhole)
{
    struct Case {
        const char* step; // null: killed while writing the document file
        bool readsNew;
    };
    const Case cases[] = {
        {nullptr, false},    {"written", false},        {"raster pending", false},
        {"committed", true}, {"raster in place", true}, {"in place", true},
    };
    const std::filesystem::path target = dir / "pair.rvd";
    uint32_t shift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step ? c.step : "in the writes");
        BitModel block(kHeight, kWidth);
        fillRect(block, 2 + shift, 2, 6 + shift, 8);
        paint(0, block);
        addLine(1, 1, 2 + shift / 10.0, 3);
        shift += 7;
        doc->SetModifiedFlag(1);
        ASSERT_EQ(doc->OnSaveDocument(target), 1);
        const BitModel oldPixels = pixelsOf(*doc, 0);
        const int32_t oldCount = root().Count();

        BitModel more(kHeight, kWidth);
        fillRect(more, 10 + shift, 20, 12 + shift, 30);
        paint(0, more);
        addLine(2, 2, 4, 3);
        const BitModel newPixels = pixelsOf(*doc, 0);
        const int32_t newCount = root().Count();
        ASSERT_NE(newPixels, oldPixels);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!c.step)
                documentFileWrapper = killingWrapper;
            killStep = c.step;
            documentSaveCheckpoint = killingCheckpoint;
            doc->SetModifiedFlag(1);
            (void)doc->OnSaveDocument(target);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        doc->UnlockFiles();
        CFsDoc back;
        ASSERT_EQ(back.ReadDocumentFile(target), 1);
        EXPECT_EQ(pixelsOf(back, 0), c.readsNew ? newPixels : oldPixels);
        EXPECT_EQ(back.RootGroup()->Count(), c.readsNew ? newCount : oldCount);
        for (const std::string& name : temporariesIn(dir))
            EXPECT_EQ(name.rfind("TSQ", 0), 0u) << name << " is still pending";
        doc->LockFiles();
    }
}

// File names the shell would take apart reach the PDF converter as one
// argument each, byte for byte, and run nothing.
TEST_F(FsDocSave, AwkwardFileNamesReachTheConverterWhole)
{
    drawing();
    const std::filesystem::path args = dir / "args.bin";
    writeProgram(kPdfPageProgram,
                 "printf '%s\\0' \"$@\" >> '" + args.string() +
                     "'\n"
                     "if [ $# -eq 3 ]; then tail -c +10 -- \"$1\" > \"$2\"; exit 1; fi\n"
                     "{ printf '%%PDF-1.4\\n'; cat -- \"$1\"; } > \"$2\"; exit 1\n");
    const char* const names[] = {
        "two words.pdf",        "it's.pdf", "say \"x\".pdf", "a;b.pdf",   "$(touch injected).pdf",
        "`touch injected`.pdf", "a|b.pdf",  "new\nline.pdf", "-lead.pdf",
    };
    writePages(dir / "old.tif", {BitModel(kHeight, kWidth)}, kDpi);
    const std::vector<uint8_t> oldPdf = fakePdf(bytesOf(dir / "old.tif"));
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir); // the leading "-" stays first only in a relative name
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::filesystem::path target =
            name[0] == '-' ? std::filesystem::path(name) : dir / name;
        writeBytes(target, oldPdf); // an existing PDF: the converter gets its name
        std::filesystem::remove(args);
        ASSERT_EQ(doc->OnSaveDocument(target), 1);
        std::vector<std::string> got;
        const std::vector<uint8_t> bytes = bytesOf(args);
        std::string one;
        for (uint8_t b : bytes) {
            if (b == 0) {
                got.push_back(one);
                one.clear();
            } else {
                one.push_back(static_cast<char>(b));
            }
        }
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), target.string());
        const std::vector<uint8_t> pdf = bytesOf(target);
        ASSERT_GT(pdf.size(), 5u);
        EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
        EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
    }
    std::filesystem::current_path(cwd);
}

// A pending pair that cannot be put in place (a folder that refuses
// renames) is not read half: the reading refuses with its message, and
// reads the new pair once the folder lets it finish.
TEST_F(FsDocSave, APendingPairThatCannotBeFinishedIsNotRead)
{
    const BitModel first = drawing();
    const std::filesystem::path folder = dir / "pair";
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "p.rvd";
    ASSERT_EQ(doc->OnSaveDocument(target), 1);
    BitModel more(kHeight, kWidth);
    fillRect(more, 40, 2, 50, 12);
    paint(0, more);
    const BitModel second = pixelsOf(*doc, 0);
    ASSERT_NE(second, first);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        killStep = "committed";
        documentSaveCheckpoint = killingCheckpoint;
        (void)doc->OnSaveDocument(target);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    doc->UnlockFiles();

    ::chmod(folder.c_str(), 0555);
    {
        WithoutDacOverride asUser;
        ui.reset();
        CFsDoc back;
        EXPECT_EQ(back.ReadDocumentFile(target), 0);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, kCannotReadDocument);
    }
    ::chmod(folder.c_str(), 0755);
    CFsDoc back;
    ASSERT_EQ(back.ReadDocumentFile(target), 1);
    EXPECT_EQ(pixelsOf(back, 0), second);
}

// Opening documents and raster files: document files of every extension
// written by the document writer, raster files written by libtiff and our
// own writers, TIFF headers made byte by byte, the in-use question, and
// outside programs played by small shell scripts the test writes (which
// may fail, hang or write garbage). Every test runs with a temporary
// folder of its own, so that it can see that an open leaves nothing there.
#include "document/doc_open.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/aux_programs.h"
#include "document/doc_file.h"
#include "document/doc_pages.h"
#include "entities/line.h"
#include "entities/tm_head.h"
#include "environment/install_folder.h"
#include "platform/bytestream.h"
#include "platform/text.h"
#include "raster/edit/redit_state.h"
#include "raster/io/rast_file.h"
#include "raster/io/tileio.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/address_limit.h"

namespace {

// Whether another open file description may take a write lock on the file.
bool writerMayLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool granted = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    ::close(fd);
    return granted;
}

// A read lock of the test's own on the file, as another program holds it.
class ForeignLock {
public:
    explicit ForeignLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        ok_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    ~ForeignLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

std::u16string layerName(int32_t n)
{
    return u"LAYER" + toUtf16(std::to_string(n));
}

} // namespace

class FsDocOpen : public DocObjectTest {
protected:
    std::filesystem::path tmp; // the test's own system temporary folder
    std::filesystem::path bin; // the install folder of the fake programs

    void SetUp() override
    {
        DocObjectTest::SetUp();
        tmp = dir / "tmp";
        bin = dir / "bin";
        std::filesystem::create_directories(tmp);
        std::filesystem::create_directories(bin);
        const char* old = std::getenv("TMPDIR");
        if (old)
            oldTmpdir_ = old;
        ::setenv("TMPDIR", tmp.c_str(), 1);
        SetInstallFolder(bin);
        oldTimeouts_ = SetAuxProgramTimeouts({std::chrono::seconds(20), std::chrono::seconds(20)});
        docApp().firstNewDone = true;
    }
    void TearDown() override
    {
        (void)SetAuxProgramTimeouts(oldTimeouts_);
        SetInstallFolder({});
        if (oldTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        DocObjectTest::TearDown();
    }

    // What the opens left in the temporary folder.
    std::vector<std::string> leftInTmp() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp))
            names.push_back(e.path().filename().string());
        return names;
    }

    BitModel pixels(CFsDoc& doc, int32_t layer)
    {
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(layer);
        BitModel m = saved(doc.Layer(layer));
        engineCurrentLayerNumber = INT32_MIN;
        return m;
    }

    // A document of width × height pixels at 200 dpi with `m` on layer 0.
    void buildWith(CFsDoc& doc, const BitModel& m)
    {
        ASSERT_TRUE(doc.AllocLayerTable());
        writeTiff(path("paint.tif"), m, 200, 200);
        ASSERT_EQ(doc.Layer(0).LoadImageFile(u16("paint.tif"), -1), 1);
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(0);
        ASSERT_TRUE(doc.CreateMissingLayers());
    }

    // A fake outside program: a shell script in the install folder.
    void program(const char* name, const std::string& body) const
    {
        const std::filesystem::path file = bin / name;
        {
            std::ofstream out(file);
            out << "#!/bin/sh\n" << body << "\n";
        }
        ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
    }
    // The lines a fake program logged.
    std::vector<std::string> logged(const char* name) const
    {
        std::vector<std::string> lines;
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static std::vector<std::u16string> messageTexts()
    {
        std::vector<std::u16string> texts;
        for (const auto& m : headlessUi().messages())
            texts.push_back(m.text);
        return texts;
    }

private:
    std::optional<std::string> oldTmpdir_;
    AuxTimeouts oldTimeouts_;
};

// ---------------------------------------------------------------------------
// Document files

// Every document extension reads the document file, whatever its stamp;
// the sheet comes from the image (96 × 64 px at 200 dpi: 12.19 × 8.13 mm,
// truncated to 12 × 8), the file and its .rvr sibling are held, the views
// zoom to the sheet and the select operation starts.
TEST_F(FsDocOpen, DocumentFilesOfEveryExtensionOpen)
{
    struct Case {
        const char* file;
        uint32_t stamp;
        bool names; // the stamp keeps layer names
    };
    const Case cases[] = {
        {"plain", stamp::kFullLayers, true}, {"a.rvk", stamp::kFullLayers, true},
        {"a.RVK", 20240717, true},           {"a.rvj", 20230721, true},
        {"a.rvi", stamp::kFullLayers, true}, {"a.rvh", stamp::kFullLayers, true},
        {"a.rvg", stamp::kFullLayers, true}, {"a.rvf", stamp::kFullLayers, true},
        {"a.zuz", stamp::kFullLayers, true}, {"a.rvx", stamp::kFullLayers, true},
        {"a.rvz", stamp::kFullLayers, true}, {"a.rvd", stamp::kOldest, false},
    };
    const BitModel model = patternModel(64, 96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = path(c.file);
        {
            CFsDoc source;
            buildWith(source, model);
            std::fill(std::begin(source.Layer(4).name), std::end(source.Layer(4).name), u'\0');
            std::copy_n(u"Walls", 5, source.Layer(4).name);
            source.RootGroup()->header.version = c.stamp;
            ASSERT_EQ(source.WriteDocumentFile(file), 1);
        }
        frame.placedViews.clear();
        headlessUi().reset();

        CFsDoc doc;
        doc.grips.resize(2);
        ASSERT_EQ(doc.OnOpenDocument(file), 1);
        EXPECT_TRUE(headlessUi().messages().empty());
        EXPECT_EQ(doc.PathName(), file);
        EXPECT_EQ(doc.IsModified(), 0);
        EXPECT_EQ(doc.readOnly, 0);
        EXPECT_EQ(doc.layerCount, 255);
        EXPECT_EQ(pixels(doc, 0), model);
        EXPECT_EQ(imageSize(doc, 200), std::make_pair(96.0, 64.0));
        if (c.names) {
            EXPECT_EQ(doc.LayerName(4), u"Walls");
        }
        EXPECT_EQ(doc.LayerName(254), u"LAYER255");
        EXPECT_EQ(doc.sheetWidth, 12);
        EXPECT_EQ(doc.sheetHeight, 8);
        EXPECT_EQ(doc.paperIndex, kPaperUser);
        EXPECT_EQ(doc.orientation, 1);
        EXPECT_EQ(frame.placedViews, std::vector<uint32_t>{CMD_ZOOM_RESET});
        EXPECT_EQ(operations(doc).started, std::vector<uint32_t>{CMD_SELECT});
        EXPECT_TRUE(doc.grips.empty());
        EXPECT_FALSE(writerMayLock(file));
        if (std::string(c.file) == "a.rvd") {
            EXPECT_FALSE(writerMayLock(path("a.rvr")));
        }
        // A document without a survey frame gets the default one.
        EXPECT_EQ(doc.survey.offsetY, 8);
        EXPECT_EQ(doc.survey.flip, 1);
        EXPECT_EQ(doc.survey.gridX, 100);
        doc.OnCloseDocument();
        EXPECT_TRUE(writerMayLock(file));
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// A survey frame the file carries is kept.
TEST_F(FsDocOpen, ASurveyFrameOfTheFileIsKept)
{
    const std::string file = path("survey.rvk");
    {
        CFsDoc source;
        buildWith(source, patternModel(64, 96));
        source.survey = SurveyFrame{10, 20, 3.5, 7.25, 0.5, 0, 50, 60, 1};
        ASSERT_EQ(source.WriteDocumentFile(file), 1);
    }
    CFsDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(file), 1);
    EXPECT_EQ(doc.survey.offsetX, 3.5);
    EXPECT_EQ(doc.survey.offsetY, 7.25);
    EXPECT_EQ(doc.survey.rotation, 0.5);
    EXPECT_EQ(doc.survey.gridX, 50);
    EXPECT_EQ(doc.survey.gridShown, 1);
}

// A file another holder has locked asks whether to open it read-only: Yes
// opens it without taking a lock, No abandons the open. The holder may be
// another document that opened it, or any program with a lock; for an
// .rvd its .rvr counts too.
TEST_F(FsDocOpen, AFileInUseAsksToOpenReadOnly)
{
    {
        CFsDoc source;
        buildWith(source, patternModel(64, 96));
        ASSERT_EQ(source.WriteDocumentFile(path("held.rvk")), 1);
        ASSERT_EQ(source.WriteDocumentFile(path("bare")), 1);
        std::ofstream(path("bare.rvd")) << "x";
        source.RootGroup()->header.version = stamp::kOldest;
        ASSERT_EQ(source.WriteDocumentFile(path("pair.rvd")), 1);
    }
    enum class Holder { Document, Program };
    struct Case {
        const char* name;
        const char* file;
        const char* held;
        Holder holder;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {"document, yes", "held.rvk", "held.rvk", Holder::Document, MessageAnswer::Yes},
        {"document, no", "held.rvk", "held.rvk", Holder::Document, MessageAnswer::No},
        {"program, yes", "held.rvk", "held.rvk", Holder::Program, MessageAnswer::Yes},
        {"program, no", "held.rvk", "held.rvk", Holder::Program, MessageAnswer::No},
        {"sibling, yes", "pair.rvd", "pair.rvr", Holder::Program, MessageAnswer::Yes},
        {"no extension, its .rvd", "bare", "bare.rvd", Holder::Program, MessageAnswer::No},
        {"sibling of the raster, no", "pair.rvr", "pair.rvd", Holder::Program, MessageAnswer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.file);
        const std::string held = path(c.held);
        std::optional<CFsDoc> other;
        std::optional<ForeignLock> lock;
        if (c.holder == Holder::Document) {
            other.emplace();
            ASSERT_EQ(other->OnOpenDocument(held), 1);
        } else {
            lock.emplace(held);
            ASSERT_TRUE(lock->ok());
        }
        headlessUi().reset();
        headlessUi().queueAnswer(c.answer);

        CFsDoc doc;
        const int opened = doc.OnOpenDocument(file);
        ASSERT_EQ(headlessUi().messages().size(), 1u);
        const auto& asked = headlessUi().messages()[0];
        EXPECT_EQ(asked.text, toUtf16(c.file) + u" " + kInUse);
        EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
        EXPECT_EQ(asked.icon, MessageIcon::Warning);
        if (c.answer == MessageAnswer::No) {
            EXPECT_EQ(opened, 0);
            EXPECT_FALSE(doc.HasLayerTable());
            EXPECT_TRUE(doc.PathName().empty());
        } else {
            EXPECT_EQ(opened, 1);
            EXPECT_EQ(doc.readOnly, 1);
            EXPECT_EQ(doc.layerCount, 255);
        }
        other.reset();
        lock.reset();
        // Whatever the answer, nothing of ours holds the file.
        EXPECT_TRUE(writerMayLock(file));
        EXPECT_TRUE(writerMayLock(held));
    }
}

// A document file that cannot be read says why and opens nothing: no new
// drawing and no new-file dialog stand in for it, no path name and no lock
// are left, and the file is as it was. Damage in the header, the vector
// part and a raster page each has the reader's own message.
TEST_F(FsDocOpen, ADamagedDocumentSaysWhyAndOpensNothing)
{
    // Entities and no raster: the group is the last part of the file.
    const std::string vectors = path("vectors.rvk");
    {
        CFsDoc source;
        buildWith(source, BitModel(64, 96));
        for (int i = 0; i < 20; ++i) {
            auto line = std::make_unique<CKRVLine>();
            line->end = {double(i), 5};
            ASSERT_GT(source.RootGroup()->AppendEntity(std::move(line), 1), 0);
        }
        ASSERT_EQ(source.WriteDocumentFile(vectors), 1);
    }
    // A raster page and no entities.
    const std::string raster = path("raster.rvk");
    {
        CFsDoc source;
        buildWith(source, patternModel(64, 96));
        ASSERT_EQ(source.WriteDocumentFile(raster), 1);
    }
    const auto patched = [&](const std::string& from, const std::string& to, long at,
                             std::vector<char> bytes, std::optional<size_t> cutTo) {
        std::string data = fileText(from);
        if (at >= 0)
            std::copy(bytes.begin(), bytes.end(), data.begin() + at);
        if (cutTo)
            data.resize(*cutTo);
        std::ofstream(path(to), std::ios::binary) << data;
        return path(to);
    };
    const std::string text = fileText(raster);
    const uint32_t firstPage = uint8_t(text[4]) | uint8_t(text[5]) << 8 | uint8_t(text[6]) << 16 |
                               uint32_t(uint8_t(text[7])) << 24;
    ASSERT_GT(firstPage, 3168u);
    struct Case {
        std::string file;
        const char16_t* message;
    };
    const Case cases[] = {
        // A layer count of 256 in the header.
        {patched(raster, "count.rvk", 56, {0, 1, 0, 0}, std::nullopt), kCannotReadDocument},
        // The vector part cut short.
        {patched(vectors, "cut.rvk", -1, {}, fileText(vectors).size() - 40), kCannotReadVectors},
        // The first page's directory claims 65535 entries.
        {patched(raster, "page.rvk", long(firstPage), {char(0xff), char(0xff)}, std::nullopt),
         kCannotReadRaster},
    };
    NewFileSettings answer;
    answer.dpi = 200;
    answer.paperIndex = 1;
    answer.orientation = 1;
    dialogs.newFileAnswer = answer; // a dialog, were one shown, would make a drawing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        headlessUi().reset();
        const std::string before = fileText(c.file);
        CFsDoc doc;
        doc.SetPathName(path("earlier.rvk"));
        EXPECT_EQ(doc.OnOpenDocument(c.file), 0);
        // The group's and the page's own readers may say more first.
        ASSERT_FALSE(headlessUi().messages().empty());
        EXPECT_EQ(headlessUi().messages().back().text, c.message);
        EXPECT_EQ(headlessUi().messages().back().icon, MessageIcon::Error);
        EXPECT_EQ(dialogs.newFileDialogs, 0);
        EXPECT_FALSE(doc.HasLayerTable());
        EXPECT_TRUE(doc.PathName().empty());
        EXPECT_TRUE(writerMayLock(c.file));
        EXPECT_EQ(fileText(c.file), before);
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// ---------------------------------------------------------------------------
// Raster files

namespace {

// Writes the pages as one TIFF with libtiff (black = 1 unless `blackIsZero`,
// which stores ink as 0 under PhotometricInterpretation 1).
void writePages(const std::string& path, const std::vector<BitModel>& pages, double xdpi,
                double ydpi, bool blackIsZero = false, const char* mode = "w")
{
    TIFF* t = TIFFOpen(path.c_str(), mode);
    ASSERT_NE(t, nullptr);
    for (const BitModel& m : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, m.columns);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, m.rows);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     blackIsZero ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, m.rows);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(xdpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(ydpi));
        std::vector<uint8_t> row((m.columns + 7) / 8);
        for (uint32_t y = 0; y < m.rows; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < m.columns; ++x)
                if ((m.at(x, y) != 0) != blackIsZero)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
        }
        ASSERT_EQ(TIFFWriteDirectory(t), 1);
    }
    TIFFClose(t);
}

// An 8-bit grey TIFF: no bilevel image.
void writeGrey(const std::string& path, uint32_t width, uint32_t height)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint8_t> row(width, 0x80);
    for (uint32_t y = 0; y < height; ++y)
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    TIFFClose(t);
}

// The model written by our own raster file library in `format`.
bool exportModel(const std::string& path, const BitModel& m, int32_t format, double dpi)
{
    if (!ToolboxHeapBegin())
        return false;
    int written = 0;
    {
        PictureHandle picture(pictureFromModel(m));
        FILE* f = picture ? std::fopen(path.c_str(), "wb") : nullptr;
        if (f) {
            picture->columnDPI = static_cast<float>(dpi);
            picture->rowDPI = static_cast<float>(dpi);
            written = rastExportImage(f, picture.get(), format, nullptr, nullptr, nullptr);
            written &= std::fclose(f) == 0;
        }
    }
    ToolboxHeapEnd();
    return written != 0;
}

BitModel modelB()
{
    BitModel m(64, 96);
    fillRect(m, 10, 5, 40, 20);
    fillRect(m, 60, 30, 90, 60);
    return m;
}

BitModel modelC()
{
    BitModel m(64, 96);
    for (uint32_t i = 0; i < 64; ++i)
        m.at(i, i) = m.at(95 - i, i) = 1;
    return m;
}

} // namespace

// Raster files of several formats load into layer 0 named "LAYER1"; the
// layers get the colour codes (i mod 7) × 2; the raster file is held.
TEST_F(FsDocOpen, RasterFilesOfSeveralFormatsOpenIntoLayer0)
{
    const BitModel model = patternModel(64, 96);
    struct Case {
        const char* file;
        int32_t format; // -1: libtiff, uncompressed; -2: libtiff, Group 4
    };
    const Case cases[] = {
        {"plain.tif", -1}, {"g4.TIFF", -2}, {"plan.cal", 6}, {"plan.pcx", 20}, {"plan.csi", 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = path(c.file);
        if (c.format == -1)
            writeTiff(file, model, 200, 200);
        else if (c.format == -2)
            writePages(file, {model}, 200, 200);
        else
            ASSERT_TRUE(exportModel(file, model, c.format, 200));
        headlessUi().reset();

        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(file), 1);
        EXPECT_TRUE(headlessUi().messages().empty());
        EXPECT_EQ(doc.PathName(), file);
        EXPECT_EQ(pixels(doc, 0), model);
        EXPECT_EQ(doc.LayerName(0), u"LAYER1");
        EXPECT_EQ(doc.LayerName(1), u"LAYER2");
        for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
            ASSERT_EQ(doc.Layer(i).colorIndex, (i % 7) * 2) << i;
        EXPECT_EQ(doc.resolutionX, 200);
        EXPECT_EQ(doc.sheetWidth, 12);
        EXPECT_EQ(doc.survey.flip, 1);
        EXPECT_FALSE(writerMayLock(file));
        doc.OnCloseDocument();
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// The photometric of the first directory, from headers made byte by byte
// and from files libtiff writes in either byte order.
TEST_F(FsDocOpen, TiffBlackIsZeroReadsTheFirstDirectory)
{
    // Header, then one directory at 8: width, photometric, next 0.
    auto header = [](bool big, uint16_t type, uint32_t value, uint16_t tag = 262) {
        std::vector<uint8_t> b;
        auto put16 = [&](uint32_t v) {
            if (big)
                b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
            else
                b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        };
        auto put32 = [&](uint32_t v) {
            if (big)
                b.insert(b.end(),
                         {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            else
                b.insert(b.end(),
                         {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        };
        b.insert(b.end(), {uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')});
        put16(42);
        put32(8);
        put16(2);
        put16(256), put16(3), put32(1), put16(64), put16(0);
        put16(tag), put16(type), put32(1);
        if (type == 3)
            put16(value), put16(0);
        else
            put32(value);
        put32(0);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int expected;
    };
    std::vector<Case> cases = {
        {"little-endian short 1", header(false, 3, 1), 1},
        {"little-endian short 0", header(false, 3, 0), 0},
        {"little-endian long 1", header(false, 4, 1), 1},
        {"big-endian short 1", header(true, 3, 1), 1},
        {"big-endian short 0", header(true, 3, 0), 0},
        {"big-endian long 1", header(true, 4, 1), 1},
        {"big-endian short 2", header(true, 3, 2), 0},
        {"no photometric", header(false, 3, 1, 259), 0},
        {"not a TIFF", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, 0},
        {"empty", {}, 0},
    };
    std::vector<uint8_t> beyond = header(false, 3, 1);
    beyond[4] = 0xF0; // the directory lies beyond the end
    cases.push_back({"directory beyond the end", beyond, 0});
    std::vector<uint8_t> cut = header(true, 3, 1);
    cut.resize(8 + 2 + 12 + 6); // the photometric entry is cut short
    cases.push_back({"entry cut short", cut, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path("h.tif"), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(IsTiffBlackIsZero(path("h.tif")), c.expected);
    }
    EXPECT_EQ(IsTiffBlackIsZero(path("missing.tif")), 0);

    const BitModel m = modelB();
    writePages(path("lw.tif"), {m}, 200, 200, false, "wl");
    writePages(path("lb.tif"), {m}, 200, 200, true, "wl");
    writePages(path("bw.tif"), {m}, 200, 200, false, "wb");
    writePages(path("bb.tif"), {m}, 200, 200, true, "wb");
    EXPECT_EQ(IsTiffBlackIsZero(path("lw.tif")), 0);
    EXPECT_EQ(IsTiffBlackIsZero(path("lb.tif")), 1);
    EXPECT_EQ(IsTiffBlackIsZero(path("bw.tif")), 0);
    EXPECT_EQ(IsTiffBlackIsZero(path("bb.tif")), 1);
}

// A black-is-zero TIFF opens with its ink black, in either byte order.
TEST_F(FsDocOpen, ABlackIsZeroTiffOpensWithInkBlack)
{
    const BitModel m = modelB();
    for (const char* mode : {"wl", "wb"}) {
        SCOPED_TRACE(mode);
        const std::string file = path(std::string("ink_") + mode + ".tif");
        writePages(file, {m}, 200, 200, true, mode);
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(file), 1);
        EXPECT_EQ(pixels(doc, 0), m);
    }
}

// Every layer of a document opened from a scan is a page of the scan's
// size and resolution: the scan on layer 0, white on all others, whether
// the layer is asked for its size or its pixels (read back by libtiff), and
// a blank layer drawn on holds exactly what was drawn.
TEST_F(FsDocOpen, EveryLayerOfAnOpenedScanIsAPageOfItsSize)
{
    const BitModel scan = patternModel(45, 70);
    writeTiff(path("scan.tif"), scan, 300, 300);
    CFsDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(path("scan.tif")), 1);
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i) {
        SCOPED_TRACE(i);
        reditLayerStatus s{};
        s.layernum = doc.Layer(i).engineLayer;
        ASSERT_EQ(RasterEdit(REDIT_LAYER_STATUS, &s) != 0, true);
        EXPECT_EQ(s.layernum, doc.Layer(i).engineLayer);
        EXPECT_EQ(s.imageWidth, 70);
        EXPECT_EQ(s.imageHeight, 45);
        EXPECT_EQ(s.imageRowDpi, 300);
        EXPECT_EQ(s.imageColumnDpi, 300);
        EXPECT_EQ(doc.Layer(i).blank, i == 0 ? 0 : 1);
    }
    const BitModel white(45, 70);
    EXPECT_EQ(pixels(doc, 0), scan);
    for (int32_t i = 1; i < IMG_LAYER_COUNT; i += 7) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imageSize(doc, i), std::make_pair(70.0, 45.0));
        EXPECT_EQ(pixels(doc, i), white);
    }
    BitModel clip(10, 12);
    fillRect(clip, 2, 3, 9, 8);
    writeTiff(path("clip.tif"), clip, 300, 300);
    gPoint at{20, 30};
    doc.MakeEngineLayerCurrent(7);
    ASSERT_EQ(doc.Layer(7).PasteFileAt(&at, u16("clip.tif")), 1);
    ASSERT_EQ(doc.Layer(7).CancelSelection(), 1);
    const BitModel drawn = pixels(doc, 7);
    EXPECT_NE(drawn, white);
    EXPECT_EQ(pixels(doc, 8), white) << "only the layer drawn on changes";
    doc.OnCloseDocument();
}

// Different resolutions are made square: the lower is raised to the
// higher and the image widened in its direction, each pixel repeated.
TEST_F(FsDocOpen, UnequalResolutionsAreMadeSquare)
{
    const BitModel m = patternModel(30, 40);
    struct Case {
        double xdpi, ydpi;
        uint32_t fx, fy; // the widening along x and y
    };
    const Case cases[] = {{300, 600, 2, 1}, {600, 300, 1, 2}, {200, 600, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.xdpi) + " x " + std::to_string(c.ydpi));
        writeTiff(path("dpi.tif"), m, c.xdpi, c.ydpi);
        BitModel wide(m.rows * c.fy, m.columns * c.fx);
        for (uint32_t y = 0; y < wide.rows; ++y)
            for (uint32_t x = 0; x < wide.columns; ++x)
                wide.at(x, y) = m.at(x / c.fx, y / c.fy);
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(path("dpi.tif")), 1);
        EXPECT_EQ(doc.resolutionX, 600);
        EXPECT_EQ(doc.resolutionY, 600);
        EXPECT_DOUBLE_EQ(doc.pixelsPerMmX, 600 / 25.4);
        EXPECT_EQ(imageSize(doc, 0), std::make_pair(double(wide.columns), double(wide.rows)));
        EXPECT_EQ(imageSize(doc, 254), imageSize(doc, 0));
        EXPECT_EQ(pixels(doc, 0), wide);
        doc.OnCloseDocument();
    }
}

// The sheet in whole mm from the image, the paper by its long and short
// side within 1 mm; the sheet fields stay the image's width and height.
// Sheets beyond 364 × 515 mm are refused and leave nothing behind.
TEST_F(FsDocOpen, PaperFromTheImageAndOversizeRefused)
{
    struct Case {
        double widthMm, heightMm;
        int32_t paper; // -1: refused
        int32_t orientation;
    };
    const Case cases[] = {
        {420, 297, 2, 1}, {297, 420, 2, 0},  {300, 400, kPaperUser, 0},
        {515, 364, 8, 1}, {520, 360, -1, 0}, {360, 520, -1, 0},
    };
    const double ppmm = 200 / 25.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthMm) + " x " + std::to_string(c.heightMm));
        const auto w = static_cast<uint32_t>(std::lround(c.widthMm * ppmm));
        const auto h = static_cast<uint32_t>(std::lround(c.heightMm * ppmm));
        BitModel m(h, w);
        fillRect(m, 0, 0, w - 1, 0);
        const std::string file = path("paper.tif");
        writePages(file, {m}, 200, 200);
        headlessUi().reset();

        CFsDoc doc;
        const int opened = doc.OnOpenDocument(file);
        if (c.paper < 0) {
            EXPECT_EQ(opened, 0);
            ASSERT_EQ(messageTexts(), std::vector<std::u16string>{kPaperUnsupported});
            EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Error);
            EXPECT_FALSE(doc.HasLayerTable());
            EXPECT_EQ(imagesHeld(), 0);
            EXPECT_TRUE(doc.PathName().empty());
            EXPECT_TRUE(writerMayLock(file));
            continue;
        }
        ASSERT_EQ(opened, 1);
        // Truncated from the pixel size: w / ppmm.
        const auto sheetW = static_cast<int32_t>(w / ppmm);
        const auto sheetH = static_cast<int32_t>(h / ppmm);
        EXPECT_EQ(doc.sheetWidth, sheetW);
        EXPECT_EQ(doc.sheetHeight, sheetH);
        EXPECT_EQ(doc.paperIndex, c.paper);
        EXPECT_EQ(doc.orientation, c.orientation);
        if (c.paper == kPaperUser) {
            EXPECT_EQ(doc.userWidth, std::max(sheetW, sheetH));
            EXPECT_EQ(doc.userHeight, std::min(sheetW, sheetH));
        }
        EXPECT_EQ(doc.survey.offsetY, sheetH);
        doc.OnCloseDocument();
        EXPECT_EQ(imagesHeld(), 0);
    }
}

// A sheet beyond the paper is refused from its page's header, before the
// page is checked or decoded: an A0 sheet at 400 dpi (13,228 x 18,709
// pixels) whose strip holds 16 bytes, far too few for its rows, is refused
// with the paper message alone, and so is a file of three pages read as
// layers whose second page is that sheet. Nothing is left behind.
TEST_F(FsDocOpen, OversizeSheetsAreRefusedFromTheirHeadersAlone)
{
    struct PageHeader {
        uint32_t width, height;
    };
    // Little-endian; each page a directory of Group 4 at 400 dpi and a
    // strip of 16 bytes of V0 codes (128 white rows).
    auto tiff = [](const std::vector<PageHeader>& pages) {
        std::vector<uint8_t> b = {'I', 'I', 42, 0};
        auto put16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
        auto put32 = [&](uint32_t v) {
            b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        };
        constexpr uint32_t kEntries = 12, kPage = 2 + 12 * kEntries + 4 + 8 + 16;
        put32(8);
        for (size_t i = 0; i < pages.size(); ++i) {
            const uint32_t at = 8 + uint32_t(i) * kPage, rational = at + kPage - 24;
            const auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) {
                put16(tag), put16(type), put32(1);
                if (type == 3)
                    put16(value), put16(0);
                else
                    put32(value);
            };
            put16(kEntries);
            entry(256, 4, pages[i].width);
            entry(257, 4, pages[i].height);
            entry(258, 3, 1);
            entry(259, 3, 4);
            entry(262, 3, 0);
            entry(273, 4, rational + 8);
            entry(277, 3, 1);
            entry(278, 4, pages[i].height);
            entry(279, 4, 16);
            entry(282, 5, rational);
            entry(283, 5, rational);
            entry(296, 3, 2);
            put32(i + 1 < pages.size() ? at + kPage : 0);
            put32(400), put32(1);
            b.insert(b.end(), 16, 0xFF);
        }
        return b;
    };
    const PageHeader a0{13228, 18709}, small{64, 96};
    struct Case {
        const char* name;
        std::vector<PageHeader> pages;
        std::vector<MessageAnswer> answers;
        std::vector<std::u16string> messages;
    };
    const Case cases[] = {
        {"one page", {a0}, {}, {kPaperUnsupported}},
        {"all of three pages",
         {small, a0, small},
         {MessageAnswer::Yes},
         {kMultiPageQuestion, kPaperUnsupported}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = tiff(c.pages);
        const std::string file = path("sheet.tif");
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        headlessUi().reset();
        for (const MessageAnswer a : c.answers)
            headlessUi().queueAnswer(a);
        CFsDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(file), 0);
        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_FALSE(doc.HasLayerTable());
        EXPECT_EQ(imagesHeld(), 0);
        EXPECT_TRUE(doc.PathName().empty());
        EXPECT_TRUE(writerMayLock(file));
        EXPECT_TRUE(leftInTmp().empty());
    }
}

namespace {

// A one-page Group 4 TIFF made byte by byte: width x height white pixels
// (a V0 code, one bit, to a row) at resolutions stated as the rationals
// xNum/xDen and yNum/yDen.
std::vector<uint8_t> g4Sheet(uint32_t width, uint32_t height, uint32_t xNum, uint32_t xDen,
                             uint32_t yNum, uint32_t yDen)
{
    std::vector<uint8_t> b = {'I', 'I', 42, 0};
    auto put16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto put32 = [&](uint32_t v) {
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    constexpr uint32_t kEntries = 12, kDirectory = 2 + 12 * kEntries + 4;
    const uint32_t xAt = 8 + kDirectory, yAt = xAt + 8, data = yAt + 8;
    const uint32_t bytes = (height + 7) / 8;
    const auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) {
        put16(tag), put16(type), put32(1);
        if (type == 3)
            put16(value), put16(0);
        else
            put32(value);
    };
    put32(8);
    put16(kEntries);
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 1);
    entry(259, 3, 4);
    entry(262, 3, 0);
    entry(273, 4, data);
    entry(277, 3, 1);
    entry(278, 4, height);
    entry(279, 4, bytes);
    entry(282, 5, xAt);
    entry(283, 5, yAt);
    entry(296, 3, 2);
    put32(0);
    put32(xNum), put32(xDen), put32(yNum), put32(yDen);
    b.insert(b.end(), bytes, 0xFF);
    return b;
}

void writeBytes(const std::string& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A document file of a header alone (no raster pages, no entities): every
// layer is to be a blank image of the header's page size.
void writeHeaderOnly(const std::string& file, double width, double height, double dpi)
{
    CKTmHead h;
    h.flags = 0;
    h.dpiX = h.dpiY = dpi;
    h.page[0] = width;
    h.page[1] = height;
    h.layerCount = CKTmHead::kLayerEntries;
    FileStream s;
    ASSERT_TRUE(s.open(file, FileStream::Mode::Write));
    ASSERT_EQ(h.Write(s), 1);
    for (int32_t i = 0; i < h.layerCount; ++i)
        ASSERT_TRUE(writeU16(s, 0)); // an empty name
    ASSERT_TRUE(s.commit());
}

// Every page directory of a little-endian TIFF-headed file made to state
// `dpi` both ways.
void restateResolution(std::vector<uint8_t>& bytes, uint32_t dpi)
{
    const auto u16At = [&](size_t at) { return uint32_t(bytes.at(at) | bytes.at(at + 1) << 8); };
    const auto u32At = [&](size_t at) { return u16At(at) | u16At(at + 2) << 16; };
    ASSERT_EQ(u16At(0), 0x4949u);
    int patched = 0;
    for (uint32_t ifd = u32At(4); ifd != 0; ifd = u32At(ifd + 2 + 12 * size_t(u16At(ifd)))) {
        for (uint32_t i = 0; i < u16At(ifd); ++i) {
            const size_t entry = ifd + 2 + 12 * size_t(i);
            if (u16At(entry) != 282 && u16At(entry) != 283)
                continue;
            const size_t at = u32At(entry + 8);
            for (int k = 0; k < 4; ++k) {
                bytes.at(at + k) = uint8_t(dpi >> (8 * k));
                bytes.at(at + 4 + k) = k == 0 ? 1 : 0;
            }
            ++patched;
        }
    }
    ASSERT_GE(patched, 2);
}

} // namespace

// Sheets beyond the largest paper (364 x 515 mm) or finer than the highest
// resolution (2,000 dpi) are refused with the paper message before any
// layer image is made, whatever route the file takes: a TIFF of a page
// alone, another raster file, a page whose rows are 128 times finer than
// its columns (which would be widened 128 times), a document file of a
// header alone (every layer a blank image of the header's page), and a
// document whose raster pages state 2,400 dpi. Sheets within both limits,
// the largest paper at 300 dpi among them, open at the sizes expected.
TEST_F(FsDocOpen, SheetsBeyondTheLimitsAreRefusedBeforeAnyLayerImage)
{
    const auto tiff = [](uint32_t width, uint32_t height, uint32_t xNum, uint32_t xDen,
                         uint32_t yNum, uint32_t yDen) {
        return [=](const std::string& file) {
            writeBytes(file, g4Sheet(width, height, xNum, xDen, yNum, yDen));
        };
    };
    const auto headerOnly = [](double width, double height, double dpi) {
        return [=](const std::string& file) { writeHeaderOnly(file, width, height, dpi); };
    };
    const auto pagesAt2400 = [this](const std::string& file) {
        CFsDoc source;
        buildWith(source, patternModel(64, 96));
        ASSERT_EQ(source.WriteDocumentFile(file), 1);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        in.close();
        restateResolution(bytes, 2400);
        writeBytes(file, bytes);
        source.OnCloseDocument();
    };
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> make;
        double width = 0, height = 0, dpi = 0; // as opened; 0: refused
    };
    // B3 landscape is 515 x 364 mm: 48,661 x 34,393 pixels at 2,400 dpi.
    const Case cases[] = {
        {"B3 at 2400 dpi", "b3.tif", tiff(48661, 34393, 2400, 1, 2400, 1)},
        {"B3 at 2400 dpi, another raster file", "b3.rvr", tiff(48661, 34393, 2400, 1, 2400, 1)},
        {"2001 dpi", "fine.tif", tiff(64, 64, 2001, 1, 2001, 1)},
        {"rows at 25600 dpi, columns at 200", "tall.tif", tiff(2000, 64, 200, 1, 25600, 1)},
        {"header alone, 600 x 400 mm", "wide.rvk", headerOnly(2362, 1575, 100)},
        {"header alone, B3 at 2400 dpi", "fine.rvk", headerOnly(48661, 34393, 2400)},
        {"header alone, 100,000 dpi", "finest.rvk", headerOnly(100, 100, 100000)},
        {"raster pages at 2400 dpi", "pages.rvk", pagesAt2400},
        {"B3 at 300 dpi", "b3-300.tif", tiff(6083, 4299, 300, 1, 300, 1), 6083, 4299, 300},
        {"2000 dpi", "2000.tif", tiff(64, 64, 2000, 1, 2000, 1), 64, 64, 2000},
        // 15.625 dpi across: widened 128 times to 2,000 dpi, 65 mm wide.
        {"columns at 15.625 dpi, rows at 2000", "wide.tif", tiff(40, 64, 125, 8, 2000, 1), 5120, 64,
         2000},
        {"header alone, B4 at 200 dpi", "b4.rvk", headerOnly(2866, 2024, 200), 2866, 2024, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.file);
        c.make(file);
        headlessUi().reset();
        const int32_t imagesBefore = nextRasterLayerNumber;

        CFsDoc doc;
        const int opened = doc.OnOpenDocument(file);
        if (c.dpi == 0) {
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(messageTexts(), std::vector<std::u16string>{kPaperUnsupported});
            EXPECT_EQ(nextRasterLayerNumber, imagesBefore) << "a layer image was made";
            EXPECT_FALSE(doc.HasLayerTable());
            EXPECT_TRUE(doc.PathName().empty());
            EXPECT_TRUE(writerMayLock(file));
            EXPECT_TRUE(leftInTmp().empty());
            continue;
        }
        ASSERT_EQ(opened, 1);
        EXPECT_TRUE(messageTexts().empty());
        EXPECT_EQ(doc.resolutionX, c.dpi);
        EXPECT_EQ(doc.resolutionY, c.dpi);
        EXPECT_EQ(imageSize(doc, 0), std::make_pair(c.width, c.height));
        EXPECT_EQ(imageSize(doc, 254), std::make_pair(c.width, c.height));
        doc.OnCloseDocument();
    }
}

// The files above as small as they come (a few kB) open, or are refused,
// within 256 MB of address space more than the test holds: each open runs
// in a child whose address space is limited so, and must end with the
// outcome expected rather than run out (a blank B3 sheet at 2,400 dpi took
// gigabytes before it was refused). The limit is the child's own measure
// taken at the start, so the sanitizer's reservations do not count.
TEST_F(FsDocOpen, SmallFilesOpenOrAreRefusedWithinAFewHundredMegabytes)
{
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> make;
        bool opens;
    };
    const auto tiff = [](uint32_t width, uint32_t height, uint32_t xDpi, uint32_t yDpi) {
        return [=](const std::string& file) {
            writeBytes(file, g4Sheet(width, height, xDpi, 1, yDpi, 1));
        };
    };
    const auto headerOnly = [](double width, double height, double dpi) {
        return [=](const std::string& file) { writeHeaderOnly(file, width, height, dpi); };
    };
    const Case cases[] = {
        {"blank B3 at 2400 dpi", "b3.tif", tiff(48661, 34393, 2400, 2400), false},
        {"header alone, B3 at 2400 dpi", "b3.rvk", headerOnly(48661, 34393, 2400), false},
        {"header alone, 1 m square at 1200 dpi", "wide.rvk", headerOnly(47244, 47244, 1200), false},
        {"rows at 25600 dpi, columns at 200", "tall.tif", tiff(4000, 2000, 200, 25600), false},
        {"blank B3 at 200 dpi", "b3-200.tif", tiff(4055, 2866, 200, 200), true},
        {"blank B3 at 1200 dpi", "b3-1200.tif", tiff(24331, 17197, 1200, 1200), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.file);
        c.make(file);
        ASSERT_LT(std::filesystem::file_size(file), 10000u);
        const std::optional<int> code = exitCodeWithinAddressSpace(size_t(256) << 20, [&] {
            headlessUi().reset();
            CFsDoc doc;
            const bool opened = doc.OnOpenDocument(file) != 0;
            const bool refusedRightly =
                !opened && messageTexts() == std::vector<std::u16string>{kPaperUnsupported};
            return opened ? 1 : refusedRightly ? 0 : 2;
        });
        EXPECT_TRUE(code) << "ran out of its address space";
        if (code) {
            EXPECT_EQ(*code, c.opens ? 1 : 0)
                << "0: refused with the paper message, 1: opened, 2: refused otherwise";
        }
    }
}

// ---------------------------------------------------------------------------
// Multi-page TIFF

// Three pages ask whether to read them all: Yes gives layers 0 to 2, No
// lets the page manager extract the one the user picks.
TEST_F(FsDocOpen, AMultiPageTiffAsksHowToReadIt)
{
    const std::vector<BitModel> pages = {patternModel(64, 96), modelB(), modelC()};
    const std::string file = path("three.tif");
    writePages(file, pages, 200, 200);
    writePages(path("page2.tif"), {pages[1]}, 200, 200);
    program("TmTIFFMGR", "echo \"$1 $2\" >> '" + path("mgr.log") + "'\ncp '" + path("page2.tif") +
                             "' \"$3\"\nexit 1");

    {
        SCOPED_TRACE("yes: all pages");
        headlessUi().queueAnswer(MessageAnswer::Yes);
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(file), 1);
        ASSERT_EQ(messageTexts(), std::vector<std::u16string>{kMultiPageQuestion});
        EXPECT_EQ(headlessUi().messages()[0].buttons, MessageButtons::YesNo);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(pixels(doc, i), pages[i]) << i;
            EXPECT_EQ(doc.LayerName(i), layerName(i + 1));
        }
        EXPECT_EQ(doc.Layer(3).blank, 1);
        EXPECT_EQ(doc.Layer(9).colorIndex, 4);
        EXPECT_TRUE(logged("mgr.log").empty());
        EXPECT_EQ(doc.PathName(), file);
        EXPECT_FALSE(writerMayLock(file));
    }
    EXPECT_TRUE(leftInTmp().empty());
    {
        SCOPED_TRACE("no: the page manager");
        headlessUi().reset();
        headlessUi().queueAnswer(MessageAnswer::No);
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(file), 1);
        EXPECT_EQ(logged("mgr.log"), std::vector<std::string>{"1 " + file});
        EXPECT_EQ(pixels(doc, 0), pages[1]);
        EXPECT_EQ(doc.Layer(1).blank, 1);
        EXPECT_EQ(doc.LayerName(0), u"LAYER1");
        EXPECT_EQ(doc.PathName(), file) << "the file opened, not the extracted page";
        EXPECT_FALSE(writerMayLock(file));
    }
    EXPECT_TRUE(leftInTmp().empty());
    {
        SCOPED_TRACE("silent: all pages, nothing asked");
        headlessUi().reset();
        docApp().silentOpen = true;
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(file), 1);
        EXPECT_TRUE(headlessUi().messages().empty());
        EXPECT_EQ(pixels(doc, 2), pages[2]);
        docApp().silentOpen = false;
    }
}

// A page manager that is missing, cancels, or writes something unusable
// leaves the document as it was, and nothing in the temporary folder.
// More than 255 pages cannot all be layers: the question offers page
// choice or nothing.
TEST_F(FsDocOpen, MoreThan255PagesOfferOnlyPageChoice)
{
    const std::string file = path("many.tif");
    writePages(file, std::vector<BitModel>(256, modelB()), 200, 200);
    writePages(path("page.tif"), {modelC()}, 200, 200);
    program("TmTIFFMGR", "cp '" + path("page.tif") + "' \"$3\"\nexit 1");
    {
        SCOPED_TRACE("no");
        headlessUi().queueAnswer(MessageAnswer::No);
        CFsDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(file), 0);
        EXPECT_EQ(messageTexts(), std::vector<std::u16string>{kTooManyPagesQuestion});
        EXPECT_FALSE(doc.HasLayerTable());
    }
    {
        SCOPED_TRACE("yes");
        headlessUi().reset();
        headlessUi().queueAnswer(MessageAnswer::Yes);
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(file), 1);
        EXPECT_EQ(messageTexts(), std::vector<std::u16string>{kTooManyPagesQuestion});
        EXPECT_EQ(pixels(doc, 0), modelC());
    }
    EXPECT_TRUE(leftInTmp().empty());
}

TEST_F(FsDocOpen, APageManagerThatFailsLeavesNothing)
{
    const std::string file = path("two.tif");
    writePages(file, {modelB(), modelC()}, 200, 200);
    writeGrey(path("grey.tif"), 64, 32);
    struct Case {
        const char* name;
        const char* body;                  // none: no program
        std::vector<std::u16string> after; // messages after the question
    };
    const std::string grey = "cp '" + path("grey.tif") + "' \"$3\"\nexit 1";
    const Case cases[] = {
        {"missing", nullptr, {}},
        {"cancelled", "exit 0", {}},
        {"writes nothing", "exit 1", {kRasterNotLoadable}},
        {"writes garbage", "echo garbage > \"$3\"\nexit 1", {kRasterNotLoadable}},
        {"writes grey", grey.c_str(), {kRasterNotBilevel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(bin / "TmTIFFMGR");
        if (c.body)
            program("TmTIFFMGR", c.body);
        headlessUi().reset();
        headlessUi().queueAnswer(MessageAnswer::No);
        CFsDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(file), 0);
        std::vector<std::u16string> expected{kMultiPageQuestion};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(messageTexts(), expected);
        EXPECT_FALSE(doc.HasLayerTable());
        EXPECT_TRUE(doc.PathName().empty());
        EXPECT_TRUE(writerMayLock(file));
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// Single-page TIFF files that cannot be opened say why: a file that is no
// TIFF holds no raster data we read; one that begins as a TIFF and is cut
// short (or points past its end) holds raster data that cannot be read.
TEST_F(FsDocOpen, UnusableTiffFilesSayWhy)
{
    writeGrey(path("grey.tif"), 64, 32);
    std::ofstream(path("junk.tif")) << std::string("II*\0junk", 8);
    std::ofstream(path("text.tif")) << "a text, no picture";
    writePages(path("whole.tif"), {modelB()}, 200, 200);
    const std::string whole = fileText(path("whole.tif"));
    std::ofstream(path("half.tif"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    struct Case {
        const char* file;
        const char16_t* message;
    };
    const Case cases[] = {
        {"grey.tif", kRasterNotBilevel},
        {"junk.tif", kCannotReadRaster},
        {"half.tif", kCannotReadRaster},
        {"text.tif", kNoRasterPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        headlessUi().reset();
        CFsDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(path(c.file)), 0);
        EXPECT_EQ(messageTexts(), std::vector<std::u16string>{c.message});
        EXPECT_FALSE(doc.HasLayerTable());
    }
}

// A path that names no readable file says what is wrong before any reader
// guesses at it, whatever the extension: no file there (with the path, as
// a warning), a folder, a file this user may not read (a document file
// with its reader's message). Nothing opens, nothing is asked.
TEST_F(FsDocOpen, PathsWithoutAReadableFileSayWhy)
{
    std::filesystem::create_directories(path("folder.tif"));
    std::filesystem::create_directories(path("folder.rvk"));
    std::filesystem::create_directories(path("folder"));
    writePages(path("locked.tif"), {modelB()}, 200, 200);
    {
        CFsDoc source;
        buildWith(source, patternModel(64, 96));
        ASSERT_EQ(source.WriteDocumentFile(path("locked.rvk")), 1);
    }
    std::ofstream(path("locked.g4")) << "raster";
    struct Case {
        const char* file;
        std::u16string message;
        MessageIcon icon;
        bool unreadable; // the file exists; its reader may not read it
    };
    const auto notFound = [&](const char* file) { return u16(file) + kFileNotFound; };
    const Case cases[] = {
        {"missing.tif", notFound("missing.tif"), MessageIcon::Warning, false},
        {"missing.rvk", notFound("missing.rvk"), MessageIcon::Warning, false},
        {"missing.g4", notFound("missing.g4"), MessageIcon::Warning, false},
        {"missing", notFound("missing"), MessageIcon::Warning, false},
        {"grey.tif/x.tif", notFound("grey.tif/x.tif"), MessageIcon::Warning, false},
        {"folder.tif", kOpenFailed, MessageIcon::Error, false},
        {"folder.rvk", kOpenFailed, MessageIcon::Error, false},
        {"folder", kOpenFailed, MessageIcon::Error, false},
        {"locked.tif", kOpenFailed, MessageIcon::Error, true},
        {"locked.g4", kOpenFailed, MessageIcon::Error, true},
        {"locked.rvk", kCannotReadDocument, MessageIcon::Error, true},
    };
    writeGrey(path("grey.tif"), 8, 8);
    dialogs.newFileAnswer = NewFileSettings{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        headlessUi().reset();
        if (!c.unreadable) {
            CFsDoc doc;
            EXPECT_EQ(doc.OnOpenDocument(path(c.file)), 0);
            ASSERT_EQ(headlessUi().messages().size(), 1u);
            EXPECT_EQ(headlessUi().messages()[0].text, c.message);
            EXPECT_EQ(headlessUi().messages()[0].icon, c.icon);
            EXPECT_FALSE(doc.HasLayerTable());
            continue;
        }
        // In a child that may not read the file: root reads every file, so
        // a child of root becomes nobody, with the folder left passable.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chmod(path(c.file).c_str(), 0) != 0)
                ::_exit(9);
            if (::geteuid() == 0 &&
                (::chmod(dir.c_str(), 0711) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(8);
            CFsDoc doc;
            const bool opened = doc.OnOpenDocument(path(c.file)) != 0;
            const auto& said = headlessUi().messages();
            const bool right =
                said.size() == 1 && said[0].text == c.message && said[0].icon == c.icon;
            ::_exit((opened ? 1 : 0) | (right ? 0 : 2) | (doc.HasLayerTable() ? 4 : 0));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        (void)::chmod(dir.c_str(), 0700);
        (void)::chmod(path(c.file).c_str(), 0644);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: not the message, 4: layers left";
    }
    EXPECT_EQ(dialogs.newFileDialogs, 0);
    EXPECT_TRUE(leftInTmp().empty());
}

// ---------------------------------------------------------------------------
// PDF

class FsDocOpenPdf : public FsDocOpen {
protected:
    std::string pdf;

    void SetUp() override
    {
        FsDocOpen::SetUp();
        pdf = path("drawing.pdf");
        std::ofstream(pdf) << "%PDF-1.4\n";
        dialogs.dpiAnswer = 300;
    }
    // The page converter: counts `pages`, then converts with `body`.
    void converter(int pages, const std::string& body) const
    {
        program("Vellpage64", "echo \"$@\" >> '" + path("page.log") +
                                  "'\nif [ $# -eq 1 ]; then exit " + std::to_string(pages) +
                                  "; fi\n" + body);
    }
    std::string copyTo(const std::string& name) const { return "cp '" + path(name) + "' \"$2\"\n"; }
};

// A one-page PDF converts at the chosen resolution into the open's private
// folder, which is gone afterwards; the document names the PDF.
TEST_F(FsDocOpenPdf, AOnePagePdfOpensThroughTheConverter)
{
    const BitModel m = patternModel(64, 96);
    writePages(path("conv.tif"), {m}, 300, 300);
    converter(1, copyTo("conv.tif") + "exit 1");

    CFsDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
    EXPECT_TRUE(headlessUi().messages().empty());
    EXPECT_EQ(dialogs.dpiDialogs, 1);
    const std::vector<std::string> log = logged("page.log");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], pdf);
    // pdf, the temporary TIFF in a private folder of the temporary folder, "%f".
    const std::string prefix = pdf + " " + tmp.string() + "/";
    ASSERT_EQ(log[1].rfind(prefix, 0), 0u) << log[1];
    const std::filesystem::path converted =
        log[1].substr(prefix.size(), log[1].find(' ', prefix.size()) - prefix.size());
    EXPECT_EQ(converted.filename().string().rfind("TMP", 0), 0u);
    EXPECT_EQ(converted.extension(), ".TIF");
    EXPECT_EQ(log[1].substr(log[1].rfind(' ') + 1), "300.000000");
    EXPECT_TRUE(leftInTmp().empty()) << "the private folder is gone";

    EXPECT_EQ(pixels(doc, 0), m);
    EXPECT_EQ(doc.resolutionX, 300);
    EXPECT_EQ(doc.LayerName(0), u"LAYER1");
    EXPECT_EQ(doc.PathName(), pdf);
    EXPECT_FALSE(writerMayLock(pdf));
    EXPECT_EQ(headlessUi().waitCursorDepth(), 0);
}

// A resolution chosen above the highest a drawing may have is refused with
// the paper message before the converter is asked to convert (its pages
// could only be refused afterwards); the highest itself converts.
TEST_F(FsDocOpenPdf, AResolutionAboveTheHighestIsRefusedBeforeConverting)
{
    const BitModel m = patternModel(64, 96);
    writePages(path("conv.tif"), {m}, 2000, 2000);
    converter(1, copyTo("conv.tif") + "exit 1");
    struct Case {
        double dpi;
        bool opens;
    };
    for (const Case c : {Case{2400, false}, Case{2001, false}, Case{2000, true}}) {
        SCOPED_TRACE(c.dpi);
        std::filesystem::remove(path("page.log"));
        headlessUi().reset();
        // The dialog's field stops at 2000 itself: the document's own
        // check stands behind it.
        HandOverHost unchecked([&c](CjxDialog& d) { static_cast<CDlgInputDPI&>(d).dpi = c.dpi; });
        const DialogHostScope scope(unchecked);
        const int32_t imagesBefore = nextRasterLayerNumber;
        CFsDoc doc;
        const int opened = doc.OnOpenDocument(pdf);
        const std::vector<std::string> log = logged("page.log");
        if (!c.opens) {
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(messageTexts(), std::vector<std::u16string>{kPaperUnsupported});
            EXPECT_EQ(log, std::vector<std::string>{pdf}) << "only the page count";
            EXPECT_EQ(nextRasterLayerNumber, imagesBefore);
            EXPECT_FALSE(doc.HasLayerTable());
            EXPECT_TRUE(leftInTmp().empty());
            continue;
        }
        ASSERT_EQ(opened, 1);
        EXPECT_EQ(log.size(), 2u);
        EXPECT_EQ(doc.resolutionX, 2000);
        EXPECT_EQ(pixels(doc, 0), m);
        doc.OnCloseDocument();
    }
}

// Several pages: Yes converts them all into layers, No lets the user pick
// one; a silent open converts all without asking.
TEST_F(FsDocOpenPdf, SeveralPagesAreAllReadOrOneIsPicked)
{
    const std::vector<BitModel> pages = {patternModel(64, 96), modelB(), modelC()};
    writePages(path("all.tif"), pages, 300, 300);
    writePages(path("one.tif"), {pages[1]}, 300, 300);
    program("Vellpick", "echo \"$@\" >> '" + path("pick.log") + "'\nexit 2");
    // The converter writes every page unless asked for one.
    converter(3, "if [ $# -ge 5 ]; then cp '" + path("one.tif") + "' \"$2\"; exit 1; fi\n" +
                     copyTo("all.tif") + "exit 3");
    {
        SCOPED_TRACE("yes");
        headlessUi().queueAnswer(MessageAnswer::Yes);
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
        EXPECT_EQ(messageTexts(), std::vector<std::u16string>{kMultiPageQuestion});
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(pixels(doc, i), pages[i]) << i;
        EXPECT_TRUE(logged("pick.log").empty());
        const std::string last = logged("page.log").back();
        EXPECT_EQ(last.substr(last.rfind(' ') + 1), "300.000000");
    }
    {
        SCOPED_TRACE("no");
        headlessUi().reset();
        headlessUi().queueAnswer(MessageAnswer::No);
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
        EXPECT_EQ(logged("pick.log"), std::vector<std::string>{pdf});
        const std::string last = logged("page.log").back();
        EXPECT_EQ(last.substr(last.size() - 15), " 300.000000 2 1");
        EXPECT_EQ(pixels(doc, 0), pages[1]);
        EXPECT_EQ(doc.Layer(1).blank, 1);
    }
    {
        SCOPED_TRACE("silent");
        headlessUi().reset();
        docApp().silentOpen = true;
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
        EXPECT_TRUE(headlessUi().messages().empty());
        const std::string last = logged("page.log").back();
        EXPECT_EQ(last.substr(last.size() - 2), " 0");
        EXPECT_EQ(pixels(doc, 2), pages[2]);
        docApp().silentOpen = false;
    }
    EXPECT_EQ(dialogs.dpiDialogs, 2);
    EXPECT_TRUE(leftInTmp().empty());
}

// The converter reports 255 for 255 pages or more: the user picks a page
// without being asked to read them all.
TEST_F(FsDocOpenPdf, ThePageCountCapGoesToPageChoice)
{
    writePages(path("one.tif"), {modelB()}, 300, 300);
    program("Vellpick", "exit 200");
    converter(255, copyTo("one.tif") + "exit 1");
    CFsDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
    EXPECT_TRUE(headlessUi().messages().empty());
    const std::string last = logged("page.log").back();
    EXPECT_EQ(last.substr(last.size() - 17), " 300.000000 200 1");
    EXPECT_EQ(pixels(doc, 0), modelB());
}

// A converter or chooser that fails, hangs or writes something unusable:
// a clear message where there is something to say, the document as it
// was, and nothing left in the temporary folder.
TEST_F(FsDocOpenPdf, FailingProgramsLeaveTheDocumentAsItWas)
{
    writeGrey(path("grey.tif"), 64, 32);
    struct Case {
        const char* name;
        int pages;
        std::string body; // empty: no converter
        std::vector<std::u16string> messages;
        bool cancelDpi = false;
    };
    const std::vector<Case> cases = {
        {"no converter", 1, "", {}},
        {"not a PDF", 0, "exit 1", {kInvalidPdf}},
        {"conversion fails", 1, "exit 0", {}},
        {"writes nothing", 1, "exit 1", {kRasterNotLoadable}},
        {"writes garbage", 1, "echo garbage > \"$2\"\nexit 1", {kRasterNotLoadable}},
        {"writes grey", 1, copyTo("grey.tif") + "exit 1", {kRasterNotBilevel}},
        {"hangs", 1, "exec sleep 60", {}},
        {"resolution cancelled", 1, "exit 1", {}, true},
        {"page choice cancelled", 3, "exit 1", {kMultiPageQuestion}},
    };
    program("Vellpick", "exit 0");
    (void)SetAuxProgramTimeouts({std::chrono::milliseconds(1500), std::chrono::seconds(20)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(bin / "Vellpage64");
        if (!c.body.empty())
            converter(c.pages, c.body);
        headlessUi().reset();
        if (c.pages > 1)
            headlessUi().queueAnswer(MessageAnswer::No); // pick a page
        dialogs.dpiAnswer = c.cancelDpi ? std::nullopt : std::optional<double>(300);
        CFsDoc doc;
        doc.SetTitle(u"before");
        EXPECT_EQ(doc.OnOpenDocument(pdf), 0);
        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_FALSE(doc.HasLayerTable());
        EXPECT_TRUE(doc.PathName().empty());
        EXPECT_EQ(doc.Title(), u"before");
        EXPECT_TRUE(writerMayLock(pdf));
        EXPECT_TRUE(leftInTmp().empty());
        EXPECT_EQ(headlessUi().waitCursorDepth(), 0);
    }
}

// The converter's layer file gives the layers' visible flags and names; it
// is read only from beside the converted TIFF, never from the shared
// temporary folder.
TEST_F(FsDocOpenPdf, TheLayerFileNamesTheLayers)
{
    writePages(path("conv.tif"), {patternModel(64, 96)}, 300, 300);
    std::string ini = "[LAYER]\nCOUNT=12\n";
    const std::string longName(50, 'x');
    for (int n = 0; n < 12; ++n) {
        if (n == 3)
            continue; // listed, without keys
        char key[16];
        std::snprintf(key, sizeof key, "%03d", n);
        ini += std::string("LAYSW") + key + "=" + (n % 2 ? "0" : "1") + "\n";
        ini += std::string("LAYCOMM") + key + "=" +
               (n == 5   ? longName
                : n == 7 ? "壁と柱"
                         : "L" + std::to_string(n)) +
               "\n";
    }
    std::ofstream(path("layers.ini")) << ini;
    converter(1, copyTo("conv.tif") + "cp '" + path("layers.ini") + "' \"$(dirname \"$2\")/" +
                     kPdfLayerFileName + "\"\nexit 1");

    CFsDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
    for (int32_t n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        if (n == 3) {
            EXPECT_EQ(doc.Layer(n).visible, 1);
            EXPECT_EQ(doc.LayerName(n), u"");
            continue;
        }
        EXPECT_EQ(doc.Layer(n).visible, n % 2 ? 0 : 1);
        const std::u16string name = n == 5   ? std::u16string(41, u'x') // cut to the field
                                    : n == 7 ? std::u16string(u"壁と柱")
                                             : u"L" + toUtf16(std::to_string(n));
        EXPECT_EQ(doc.LayerName(n), name);
    }
    EXPECT_EQ(doc.LayerName(12), u"LAYER13");
    EXPECT_EQ(doc.Layer(12).visible, 1);
    EXPECT_TRUE(leftInTmp().empty());

    // A stale layer file in the temporary folder names nothing.
    std::ofstream(tmp / kPdfLayerFileName) << "[LAYER]\nCOUNT=1\nLAYCOMM000=Stale\n";
    converter(1, copyTo("conv.tif") + "exit 1");
    CFsDoc next;
    ASSERT_EQ(next.OnOpenDocument(pdf), 1);
    EXPECT_EQ(next.LayerName(0), u"LAYER1");
    EXPECT_EQ(leftInTmp(), std::vector<std::string>{kPdfLayerFileName});
}

// The scaled import's bound is the open's: the largest sheet at the
// highest resolution.
static_assert(TILEIO_SCALE_MAX_LONG_SIDE == uint32_t((kMaxSheetLong + 0.5) * kMaxSheetDpi / 25.4));
static_assert(TILEIO_SCALE_MAX_SHORT_SIDE ==
              uint32_t((kMaxSheetShort + 0.5) * kMaxSheetDpi / 25.4));

// A scan opened beside a fresh document and closed again gives back what
// the raster engine's layer table took for it: after the first rounds the
// table holds the fresh document's records, in as much storage, however
// many rounds follow, though every open takes 255 new layer numbers. The
// records are counted by asking for every number ever handed out.
TEST_F(FsDocOpen, OpeningAndClosingAScanKeepsNothingPerOpen)
{
    writeTiff(path("scan.tif"), patternModel(45, 70), 300, 300);
    NewFileSettings a4;
    a4.dpi = 200;
    a4.paperIndex = 1;
    a4.orientation = 1;
    a4.scaleNumerator = 1;
    a4.scaleDenominator = 1;
    dialogs.newFileAnswer = a4;
    CFsDoc fresh;
    ASSERT_TRUE(fresh.OnNewDocument());
    const auto records = [] {
        int32_t held = 0;
        for (int32_t n = 0; n < nextRasterLayerNumber; ++n)
            held += reditFindLayer(n) != nullptr;
        return held;
    };
    int32_t heldAfterFirst = 0, capacityAfterFirst = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        {
            CFsDoc doc;
            ASSERT_EQ(doc.OnOpenDocument(path("scan.tif")), 1);
            EXPECT_GE(records(), IMG_LAYER_COUNT);
            doc.OnCloseDocument();
        }
        if (round == 1) {
            heldAfterFirst = records();
            capacityAfterFirst = reditState().layerCapacity;
        } else if (round > 1) {
            EXPECT_EQ(records(), heldAfterFirst);
            EXPECT_EQ(reditState().layerCapacity, capacityAfterFirst);
        }
    }
    EXPECT_GE(nextRasterLayerNumber, 13 * IMG_LAYER_COUNT);
    EXPECT_EQ(heldAfterFirst, IMG_LAYER_COUNT); // the fresh document's
    fresh.OnCloseDocument();
}

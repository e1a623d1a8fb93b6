// Opening documents and raster files: document files of every extension
// written by the document writer, raster files written by libtiff and our
// own writers, TIFF headers made byte by byte, the in-use question, and
// outside programs played by small shell scripts the test writes (which
// may fail, hang or write garbage). Every test runs with a temporary
// folder of its own, so that it can see that an open leaves nothing there.
#include "document/doc_open.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "document/aux_programs.h"
#include "document/doc_file.h"
#include "document/doc_pages.h"
#include "environment/install_folder.h"
#include "platform/text.h"
#include "raster/io/rast_file.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/document/fs_doc_object_support.h"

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
        frame.started.clear();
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
        EXPECT_EQ(frame.placedViews, std::vector<uint32_t>{CMD_ZOOM_ALL});
        EXPECT_EQ(frame.started, std::vector<uint32_t>{CMD_SELECT});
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

// A document file that cannot be read leaves a new drawing in the frame,
// which names no file and holds no lock: nothing can later be saved over
// the damaged file.
TEST_F(FsDocOpen, ADamagedDocumentLeavesANewDrawingWithoutPathOrLock)
{
    const std::string file = path("damaged.rvk");
    {
        CFsDoc source;
        buildWith(source, patternModel(64, 96));
        ASSERT_EQ(source.WriteDocumentFile(file), 1);
    }
    // A layer count of 256 in the header.
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(56);
        const char bad[4] = {0, 1, 0, 0};
        f.write(bad, 4);
    }
    const std::string before = fileText(file);
    NewFileSettings answer;
    answer.dpi = 200;
    answer.paperIndex = 1;
    answer.orientation = 1;
    frame.newFileAnswer = answer;

    CFsDoc doc;
    doc.SetPathName(path("earlier.rvk"));
    ASSERT_EQ(doc.OnOpenDocument(file), 1) << "the frame stays with a new drawing";
    ASSERT_FALSE(headlessUi().messages().empty());
    EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Error);
    EXPECT_TRUE(doc.PathName().empty());
    EXPECT_EQ(frame.newFileDialogs, 1);
    EXPECT_EQ(doc.layerCount, 255);
    EXPECT_EQ(doc.sheetWidth, 297);
    EXPECT_EQ(frame.started.back(), CMD_SELECT);
    EXPECT_TRUE(writerMayLock(file));
    EXPECT_EQ(fileText(file), before);
    EXPECT_TRUE(leftInTmp().empty());
}

// The file dialog's rules without a display: the extension swap of a
// filter change, the refusals of OK, the file's dates, the private copy a
// preview reads, the BMP reader against hand-made files and the folder
// presets as the option INI stores them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_set_dir.h"
#include "dialogs/model/file_dialog_new.h"
#include "environment/install_folder.h"
#include "platform/ui.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf16_bytes.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kOpen[] =
    u"TIFF(*.tif)|*.tif|TIFF(*.tiff)|*.tiff|V11 (*.rvk)|*.rvk|PDF(*.pdf)|*.pdf|B4 (*.B4)|*.B4|"
    u"すべて(*.*)|*.*||";

void put16(std::string& b, uint32_t v)
{
    b.push_back(char(v & 0xFF));
    b.push_back(char(v >> 8 & 0xFF));
}

void put32(std::string& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A BMP file laid out by hand: headers, `colours` table entries and rows.
std::string bmp(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& table,
                uint32_t used, const std::string& rows)
{
    std::string b = "BM";
    const uint32_t offset = 14 + 40 + uint32_t(table.size()) * 4;
    put32(b, offset + uint32_t(rows.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(width));
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, bits);
    put32(b, 0); // uncompressed
    put32(b, uint32_t(rows.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, used);
    put32(b, 0);
    for (uint32_t c : table)
        put32(b, c);
    return b + rows;
}

class FileDialogModel : public testing::Test {
protected:
    void SetUp() override
    {
        headlessUi().reset();
        (void)installDialogHost(&host);
    }
    void TearDown() override
    {
        (void)installDialogHost(nullptr);
        headlessUi().reset();
    }
    void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::vector<std::u16string> messages() const
    {
        std::vector<std::u16string> out;
        for (const auto& m : headlessUi().messages())
            out.push_back(m.text);
        return out;
    }

    ScriptedDialogHost host;
    ScratchFolder scratch;
    const fs::path& dir = scratch.path();
    const fs::path ini = dir / "TessmarlineLT.INI";
};

} // namespace

// The name box after a filter change: a recognised extension gives way to
// the filter's own, any other stays and gets it appended.
TEST_F(FileDialogModel, FilterChangeSwapsTheExtension)
{
    struct Case {
        bool cad;
        int32_t filter;
        const char16_t* typed;
        const char16_t* shown;
    };
    const Case cases[] = {
        {false, 4, u"a.rvk", u"a.pdf"},      {false, 4, u"a.b.c", u"a.b.c.pdf"},
        {false, 1, u"", u"*.tif"},           {false, 5, u"/w/plan.TIFF", u"/w/plan.b4"},
        {false, 6, u"*.tif", u""},           {false, 6, u"plan.rvk", u"plan"},
        {true, 2, u"plan.dxf", u"plan.dwg"}, {true, 4, u"x.cvg", u"x.cvy"},
    };
    for (const Case& c : cases) {
        CKFileDialogNew d(true, c.cad ? kCadAppendFilters : std::u16string_view(kOpen), dir / "",
                          c.filter, ini);
        EXPECT_EQ(d.OnTypeChange(c.typed), c.shown) << c.filter;
    }
}

// OK on the scripted host: the name typed, the filter, the files there and
// the answer to a question give the path chosen and the messages shown.
TEST_F(FileDialogModel, NameChecksOfOpenAndSave)
{
    const std::u16string exists = u"は既に存在します。\n上書きしますか?";
    struct Case {
        bool open;
        int32_t filter;
        const char* typed;
        const char* existing;
        const char* answer; // "" none, "y", "n"
        const char* chosen; // "" none
        std::u16string message;
    };
    const Case cases[] = {
        {true, 5, "part", "part.b4", "", "part.b4", u""},
        {true, 2, "scan", "scan.tiff", "", "scan.tiff", u""},
        {true, 3, "gone", "", "", "", std::u16string(kBadFileName)},
        {true, 6, "notes", "notes", "", "", std::u16string(kBadFileName)},
        {true, 6, "x.abc", "x.abc", "", "", std::u16string(kBadExtension)},
        {true, 6, "x.abcdef", "x.abcdef", "", "", std::u16string(kBadFileName)},
        {true, 6, "Scan.TIF", "Scan.TIF", "", "Scan.TIF", u""},
        // A DXF file is no document: its extension is what is wrong.
        {true, 1, "plan.dxf", "plan.dxf", "", "", std::u16string(kBadExtension)},
        {true, 3, "gone.rvk", "", "", "", std::u16string(kBadFileName)},
        {false, 1, "drawing", "drawing.tif", "y", "drawing.tif", u"drawing.tif " + exists},
        {false, 3, "drawing", "drawing.rvk", "n", "", u"drawing.rvk " + exists},
        {false, 5, "drawing", "drawing.tif", "", "drawing.b4", u""},
        {false, 4, "drawing.dxf", "", "", "drawing.dxf.pdf", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const fs::path folder =
            dir / (std::string(c.open ? "o" : "s") + std::to_string(&c - cases));
        fs::create_directories(folder);
        if (*c.existing)
            touch(folder / c.existing);
        headlessUi().reset();
        if (*c.answer)
            headlessUi().queueAnswer(*c.answer == 'y' ? MessageAnswer::Yes : MessageAnswer::No);
        CKFileDialogNew d(c.open, kOpen, folder / "*.tif", 1, ini);
        host.Queue(DialogKind::FileDialogNew,
                   {{{"name", (folder / c.typed).u16string()}, {"filter", double(c.filter)}}});
        const int end = host.Show(d);
        EXPECT_EQ(end, *c.chosen ? kIdOk : kIdCancel);
        EXPECT_EQ(d.chosen, *c.chosen ? folder / c.chosen : fs::path());
        std::vector<std::u16string> shown = messages();
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].ends_with(c.message))
                << std::string(shown[0].begin(), shown[0].end());
            const bool question = c.message.ends_with(exists);
            if (question)
                EXPECT_EQ(shown[0], (folder / c.existing).u16string() + u" " + exists);
        }
    }
}

// Saving over the caller's own drawing: refused when it was opened
// write-protected, else asked; a file another program holds is refused.
TEST_F(FileDialogModel, SaveProtectsOpenFiles)
{
    const fs::path own = dir / "own.rvk";
    touch(own);
    CKFileDialogNew d(false, kOpen, dir / "*.rvk", 3, ini);
    d.callerPath = own;
    d.callerReadOnly = true;
    d.name = own.u16string();
    EXPECT_NE(d.OnFileNameOK(), 0);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text,
              own.u16string() + u" " + std::u16string(kWriteProtected));
    EXPECT_EQ(headlessUi().messages()[0].caption, kSaveAsCaption);
    EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Error);

    const fs::path held = dir / "held.rvk";
    touch(held);
    const int fd = ::open(held.c_str(), O_RDONLY);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    d.callerReadOnly = false;
    d.name = held.u16string();
    EXPECT_NE(d.OnFileNameOK(), 0);
    ASSERT_EQ(headlessUi().messages().size(), 2u);
    EXPECT_EQ(headlessUi().messages()[1].text,
              held.u16string() + u" " + std::u16string(kAlreadyOpen));
    ::close(fd);

    // The caller's own file, opened normally: asked, like any other.
    d.callerPath = held;
    EXPECT_EQ(d.OnFileNameOK(), 0);
    EXPECT_EQ(headlessUi().messages().back().buttons, MessageButtons::YesNo);
    EXPECT_EQ(d.chosen, held);
}

// A FIFO chosen as the name to save under is asked about like any file
// there, without waiting on it: whether another program holds it is asked
// of an open that does not wait for a writer. Should it wait all the same,
// the test gives it a writer that closes at once, so that it ends.
TEST_F(FileDialogModel, SavingOverAFifoDoesNotWait)
{
    const fs::path fifo = dir / "pipe.rvk";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CKFileDialogNew d(false, kOpen, dir / "*.rvk", 3, ini);
    d.name = fifo.u16string();
    std::future<int> result = std::async(std::launch::async, [&] { return d.OnFileNameOK(); });
    const bool waited = result.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
    if (waited) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_FALSE(waited) << "the dialog waited on the FIFO";
    (void)result.get();
    ASSERT_FALSE(headlessUi().messages().empty());
    EXPECT_EQ(headlessUi().messages().back().buttons, MessageButtons::YesNo);
}

// The dates are the file's own, its access time too; the size in bytes.
TEST_F(FileDialogModel, InfoTextsAreTheFilesOwn)
{
    const fs::path file = dir / "scan.tif";
    std::ofstream(file) << "12345";
    std::tm access{};
    access.tm_year = 2021 - 1900;
    access.tm_mon = 2;
    access.tm_mday = 4;
    access.tm_hour = 5;
    access.tm_min = 6;
    access.tm_isdst = -1;
    std::tm modify = access;
    modify.tm_year = 2020 - 1900;
    const struct timespec times[2] = {{std::mktime(&access), 0}, {std::mktime(&modify), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    CKFileDialogNew d(true, kOpen, dir / "*.tif", 1, ini);
    int previews = 0;
    d.renderPreview = [&](const fs::path&, int32_t w, int32_t h) {
        ++previews;
        return DialogPicture(w, h, 0x123456);
    };
    d.UpdatePreview(file);
    EXPECT_EQ(d.info.size, u"5 bytes");
    EXPECT_EQ(d.info.accessed, u"2021/03/04 05:06");
    EXPECT_EQ(d.info.modified, u"2020/03/04 05:06");
    EXPECT_FALSE(d.info.created.empty());
    EXPECT_EQ(previews, 0) << "the preview check is off";
    EXPECT_TRUE(d.preview.Empty());

    d.previewOn = true;
    d.UpdatePreview(file);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(d.preview.width, kPreviewWidth);
    d.UpdatePreview(dir / "none.tif");
    EXPECT_TRUE(d.info.size.empty());
    EXPECT_TRUE(d.preview.Empty()) << "nothing to open: an empty preview";
    EXPECT_EQ(previews, 1);
}

// A file another program holds is previewed from a copy in a private
// folder of its own; a same-named file of the user's elsewhere, in the
// work folder or the temporary folder, is never touched, and the copy
// goes afterwards.
TEST_F(FileDialogModel, HeldFileIsPreviewedFromAPrivateCopy)
{
    const fs::path file = dir / "scan.tif";
    std::ofstream(file) << "the scan";
    const fs::path temp = fs::temp_directory_path();
    const fs::path users = temp / "scan.tif";
    const bool ownedByTest = !fs::exists(users);
    if (ownedByTest)
        std::ofstream(users) << "the user's";
    const int fd = ::open(file.c_str(), O_RDONLY);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const int wfd = ::open(file.c_str(), O_RDWR);
    ASSERT_EQ(::fcntl(wfd, F_OFD_SETLK, &lock), 0);

    CKFileDialogNew d(true, kOpen, dir / "*.tif", 1, ini);
    d.previewOn = true;
    fs::path seen;
    std::string content;
    d.renderPreview = [&](const fs::path& path, int32_t w, int32_t h) {
        seen = path;
        content = fileBytes(path);
        return DialogPicture(w, h, 0);
    };
    d.UpdatePreview(file);
    EXPECT_NE(seen, file);
    EXPECT_NE(seen.parent_path(), temp) << "a folder of its own";
    EXPECT_EQ(seen.filename(), "scan.tif");
    EXPECT_EQ(content, "the scan");
    EXPECT_FALSE(fs::exists(seen)) << "the copy is gone";
    EXPECT_FALSE(fs::exists(seen.parent_path()));
    EXPECT_EQ(fileBytes(file), "the scan");
    if (ownedByTest) {
        EXPECT_EQ(fileBytes(users), "the user's");
        fs::remove(users);
    }
    ::close(wfd);
    ::close(fd);

    // Free again: read in place.
    d.UpdatePreview(file);
    EXPECT_EQ(seen, file);
}

// The BMP reader against files laid out by hand: 1, 8 and 24 bits, rows
// bottom-up or top-down, a short colour table; every field that points
// past the file refuses it.
TEST_F(FileDialogModel, BmpReaderTakesOnlyWhatTheFileHolds)
{
    // 2 × 2, 1 bit: black over white (bottom-up), rows padded to 4 bytes.
    const std::string oneBit =
        bmp(2, 2, 1, {0xFFFFFF, 0x000000}, 0, std::string("\x00\0\0\0\xC0\0\0\0", 8));
    // 3 × 1, 8 bits with two colours used: indexes 1, 0, 7 (past the table).
    const std::string eightBit =
        bmp(3, 1, 8, {0x0000FF, 0x00FF00}, 2, std::string("\x01\x00\x07\x00", 4));
    // 1 × 2, 24 bits, top-down (negative height).
    std::string topDown = bmp(1, -2, 24, {}, 0, std::string("\x01\x02\x03\0\x04\x05\x06\0", 8));

    const auto one = ReadBmpPicture(oneBit);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixels, (std::vector<uint32_t>{0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF}));
    const auto eight = ReadBmpPicture(eightBit);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->pixels, (std::vector<uint32_t>{0x00FF00, 0x0000FF, 0x000000}));
    const auto top = ReadBmpPicture(topDown);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->pixels, (std::vector<uint32_t>{0x030201, 0x060504}));

    std::vector<std::pair<std::string, std::string>> bad;
    bad.emplace_back("truncated-rows", oneBit.substr(0, oneBit.size() - 1));
    bad.emplace_back("truncated-header", oneBit.substr(0, 30));
    std::string offset = oneBit;
    offset[10] = char(0xF0);
    offset[11] = char(0xFF);
    bad.emplace_back("offset-past-end", offset);
    std::string colours = eightBit;
    colours[46] = 0;
    bad.emplace_back("full-table-missing", colours); // 256 colours, 2 present
    std::string huge = topDown;
    huge[18] = char(0xFF);
    huge[19] = char(0xFF);
    huge[20] = char(0xFF);
    huge[21] = char(0x7F);
    bad.emplace_back("width-huge", huge);
    std::string info = oneBit;
    info[16] = char(0xFF);
    bad.emplace_back("info-past-end", info);
    for (const auto& [name, bytes] : bad) {
        EXPECT_FALSE(ReadBmpPicture(bytes)) << name;
        writeFuzzSeed("bmp_picture", name, bytes);
    }
    writeFuzzSeed("bmp_picture", "one-bit", oneBit);
    writeFuzzSeed("bmp_picture", "eight-bit", eightBit);
    writeFuzzSeed("bmp_picture", "top-down", topDown);

    // Scaled into 32 × 32 keeping the proportions: 64 × 16 gives 32 × 8,
    // each pixel the mean of the 2 × 2 it covers.
    std::string rows;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t v = (x % 2) ? 0xFF : 0x01; // columns alternate
            rows += std::string(3, char(v));
        }
    std::ofstream(dir / "wide.bmp", std::ios::binary) << bmp(64, 16, 24, {}, 0, rows);
    const auto thumb = LoadBmpThumbnail(dir / "wide.bmp");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 32);
    EXPECT_EQ(thumb->height, 8);
    EXPECT_EQ(thumb->At(5, 3), 0x808080u); // (1 + 255) / 2
    EXPECT_FALSE(LoadBmpThumbnail(dir / "missing.bmp"));
}

// The presets as the option INI stores them, written by the sheet's OK and
// read back by the file dialog; a missing key reads as its default.
TEST_F(FileDialogModel, FolderPresetsAreSavedAndRestored)
{
    const fs::path picture = dir / "Pic.BMP";
    std::ofstream(picture, std::ios::binary) << bmp(1, 1, 24, {}, 0, std::string(4, '\0'));
    CDlgSetDir sheet(ini, dir / "current");
    EXPECT_EQ(sheet.pages[0].preset.name, u"フォルダ1");
    EXPECT_EQ(sheet.pages[4].preset.folder, (InstallFolder().parent_path() / "Sample").u16string());
    host.Queue(DialogKind::SetDir, {{{"name1", std::u16string(u"図面")},
                                     {"folder1", std::u16string(u"/scans/")},
                                     {"picture1", picture.u16string()},
                                     {"name3", std::u16string(u"C")}},
                                    kIdOk,
                                    {"current3"}});
    ASSERT_EQ(host.Show(sheet), kIdOk);
    EXPECT_TRUE(headlessUi().messages().empty());

    const std::u16string sample = (InstallFolder().parent_path() / "Sample").u16string();
    std::u16string expected = u"[TessmarlineSettings]\r\nUserFolder1=/scans/\r\nUserName1=図面\r\n"
                              u"ImgFolder1=" +
                              picture.u16string() + u"\r\n";
    const char16_t* names[] = {u"", u"フォルダ2", u"C", u"フォルダ4", u"フォルダ5"};
    for (int n = 2; n <= 5; ++n) {
        const std::u16string k = std::u16string(1, char16_t(u'0' + n));
        const std::u16string folder = n == 3 ? (dir / "current").u16string() : sample;
        expected += u"UserFolder" + k + u"=" + folder + u"\r\nUserName" + k + u"=" + names[n - 1] +
                    u"\r\nImgFolder" + k + u"=\r\n";
    }
    EXPECT_EQ(fileBytes(ini), Utf16Bytes(expected));

    CKFileDialogNew d(true, kOpen, dir / "*.tif", 1, ini);
    EXPECT_EQ(d.userFolders[0].folder, u"/scans/");
    EXPECT_EQ(d.userFolders[0].name, u"図面");
    EXPECT_EQ(d.userFolders[2].folder, (dir / "current").u16string());
    ASSERT_TRUE(d.folderPictures[0]);
    EXPECT_FALSE(d.folderPictures[1]);

    // Cancel writes nothing, whatever was typed.
    const std::string before = fileBytes(ini);
    CDlgSetDir again(ini, dir);
    host.Queue(DialogKind::SetDir, {{{"name2", std::u16string(u"X")}}, kIdCancel});
    EXPECT_EQ(host.Show(again), kIdCancel);
    EXPECT_EQ(fileBytes(ini), before);
}

// A name past 14 characters is cut and said so once; a picture that is no
// BMP, or no file, returns to the last one accepted.
TEST_F(FileDialogModel, PresetPagesRefuseLongNamesAndOtherPictures)
{
    touch(dir / "pic.png");
    CDlgSetDir sheet(ini, dir);
    const std::string before = fileBytes(ini);
    sheet.pages[0].preset.name = u"123456789012345";
    EXPECT_FALSE(sheet.ValidatePage(1));
    EXPECT_EQ(sheet.pages[0].preset.name, u"12345678901234");
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, kPresetNameTooLong);
    EXPECT_TRUE(sheet.ValidatePage(1));

    sheet.pages[1].preset.picture = (dir / "pic.png").u16string();
    EXPECT_FALSE(sheet.ValidatePage(2));
    EXPECT_EQ(sheet.pages[1].preset.picture, u"");
    EXPECT_EQ(headlessUi().messages()[1].text,
              (dir / "pic.png").u16string() +
                  u"\nこのﾌｧｲﾙの拡張子は\n設定された拡張子と異なります。");
    sheet.pages[1].preset.picture = (dir / "gone.bmp").u16string();
    EXPECT_FALSE(sheet.ValidatePage(2));
    EXPECT_EQ(headlessUi().messages()[2].text,
              (dir / "gone.bmp").u16string() +
                  u"\nこのﾌｧｲﾙが見つかりません。\n\nﾊﾟｽとﾌｧｲﾙ名を確認してください。");
    EXPECT_EQ(fileBytes(ini), before) << "nothing written by the checks";
}

// The CAD-mode entry point: the options go in and come back with the file.
TEST_F(FileDialogModel, CadModeTakesTheAppendOptions)
{
    touch(dir / "plan.dwg");
    CadAppendOptions options;
    options.rotation = 30;
    options.layer = 4;
    int32_t filter = 1;
    host.Queue(DialogKind::FileDialogNew, {{{"name", (dir / "plan").u16string()},
                                            {"filter", 2.0},
                                            {"scale", 2.5},
                                            {"layerAssign", 1.0},
                                            {"layer", 7.0},
                                            {"skipHidden", 1.0}}});
    const auto chosen = RunCadFileDialog(dir, filter, options, ini);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, dir / "plan.dwg");
    EXPECT_EQ(filter, 2);
    EXPECT_EQ(options.rotation, 30);
    EXPECT_EQ(options.scale, 2.5);
    EXPECT_TRUE(options.layerAssign);
    EXPECT_EQ(options.layer, 7);
    EXPECT_TRUE(options.skipHidden);
    const auto& shown = host.Shown<CKFileDialogNew>(DialogKind::FileDialogNew);
    EXPECT_TRUE(shown.cadMode);
    EXPECT_FALSE(shown.previewOn);
    EXPECT_FALSE(shown.FieldEnabled("layer")) << "layer assignment off when shown";

    // A rotation past 360 keeps the dialog open: cancelled without another answer.
    host.Queue(DialogKind::FileDialogNew,
               {{{"name", (dir / "plan.dwg").u16string()}, {"rotation", 361.0}}});
    EXPECT_FALSE(RunCadFileDialog(dir, filter, options, ini));
    EXPECT_EQ(options.rotation, 30);
}

// Multi-selection: the name box's quoted names, each checked as a single
// open; one refused name takes none and keeps the dialog open.
TEST_F(FileDialogModel, MultiSelectionTakesEveryNameOrNone)
{
    for (const char* name : {"a.tif", "b.rvk", "c.pdf", "x\".tif", "x.tif", "\"q\" \"r.tif"})
        touch(dir / name);
    struct Case {
        std::u16string typed;
        std::vector<const char*> chosen; // none: refused
        std::u16string message;
    };
    const Case cases[] = {
        {u"\"a.tif\" \"b.rvk\" \"c.pdf\"", {"a.tif", "b.rvk", "c.pdf"}, u""},
        // A quote of a name is doubled inside its quotes.
        {u"\"x\"\".tif\"", {"x\".tif"}, u""},
        {u"\"x\"\".tif\" \"a.tif\"", {"x\".tif", "a.tif"}, u""},
        {u"\"\"\"q\"\" \"\"r.tif\" \"x.tif\"", {"\"q\" \"r.tif", "x.tif"}, u""},
        {u"\"c.pdf\" \"a\"", {"c.pdf", "a.tif"}, u""}, // the filter's extension
        {u"a.tif", {"a.tif"}, u""},
        {u"\"a.tif\" \"gone.tif\"", {}, std::u16string(kBadFileName)},
        {u"\"\" \"", {}, std::u16string(kBadFileName)},
        {u"", {}, std::u16string(kBadFileName)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        headlessUi().reset();
        CKFileDialogNew d(true, kOpen, dir / "*.tif", 1, ini);
        d.multiSelect = true;
        host.Queue(DialogKind::FileDialogNew, {{{"name", c.typed}}});
        EXPECT_EQ(host.Show(d), c.chosen.empty() ? kIdCancel : kIdOk);
        std::vector<fs::path> want;
        for (const char* name : c.chosen)
            want.push_back(dir / name);
        EXPECT_EQ(d.chosenFiles, want);
        EXPECT_EQ(d.chosen, want.empty() ? fs::path() : want.front());
        EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::u16string>{}
                                                : std::vector<std::u16string>{c.message});
    }
    // The entry point: the files in order, none when cancelled.
    host.Queue(DialogKind::FileDialogNew, {{{"name", u"\"b.rvk\" \"a.tif\""}}});
    EXPECT_EQ(RunOpenFilesDialog(dir / "*.tif", kOpen, ini),
              (std::vector<fs::path>{dir / "b.rvk", dir / "a.tif"}));
    EXPECT_TRUE(host.Shown<CKFileDialogNew>(DialogKind::FileDialogNew,
                                            host.ShownCount(DialogKind::FileDialogNew) - 1)
                    .multiSelect);
    EXPECT_TRUE(RunOpenFilesDialog(dir / "*.tif", kOpen, ini).empty());
}

// Names written for the name box come back whole, whatever they hold.
TEST(FileDialogNames, QuotedNamesSplitBackWhole)
{
    const std::vector<std::vector<std::u16string>> lists = {
        {u"a.tif"},
        {u"x\".tif"},
        {u"/dir/x\".tif", u"/dir/b.tif"},
        {u"\"", u"\"\"", u"a\" \"b", u" lead", u"trail ", u"図面 \"1\".tif"},
    };
    for (const auto& names : lists) {
        const std::u16string text = QuoteFileNames(names);
        EXPECT_EQ(SplitFileNames(text), names) << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(QuoteFileNames({u"a", u"x\".tif"}), u"\"a\" \"x\"\".tif\"");
}

// In CAD mode a DXF is previewed by the renderer (the reader's thumbnail);
// DWG and the sibling program's files have no reader here and stay blank.
TEST_F(FileDialogModel, CadModePreviewsTheDxf)
{
    for (const char* name : {"plan.dxf", "PLAN2.DXF", "plan.dwg", "plan.cvg"})
        touch(dir / name);
    CKFileDialogNew d(true, kCadAppendFilters, dir / "", 1, ini);
    d.cadMode = true;
    d.previewOn = true;
    std::vector<fs::path> rendered;
    d.renderPreview = [&](const fs::path& path, int32_t w, int32_t h) {
        rendered.push_back(path.filename());
        return DialogPicture(w, h, 0);
    };
    for (const char* name : {"plan.dxf", "PLAN2.DXF", "plan.dwg", "plan.cvg"}) {
        d.UpdatePreview(dir / name);
        EXPECT_EQ(d.preview.Empty(), std::string(name).find("wg") != std::string::npos ||
                                         std::string(name).ends_with(".cvg"))
            << name;
    }
    EXPECT_EQ(rendered, (std::vector<fs::path>{"plan.dxf", "PLAN2.DXF"}));
}

// A preset whose folder is gone says so and stays where it is; one that
// exists becomes the dialog's folder.
TEST_F(FileDialogModel, FolderButtonsJumpOnlyToFoldersThatExist)
{
    fs::create_directories(dir / "scans");
    CDlgSetDir sheet(ini, dir);
    sheet.pages[0].preset.folder = (dir / "scans").u16string();
    sheet.pages[1].preset.folder = (dir / "gone").u16string();
    ASSERT_TRUE(sheet.OnOK());
    CKFileDialogNew d(true, kOpen, dir / "*.tif", 1, ini);
    EXPECT_EQ(d.OnButton("folder2"), CjxDialog::kKeepOpen);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text,
              (dir / "gone").u16string() +
                  u"\nパスが存在しません。\nﾌｫﾙﾀﾞ設定2の設定を確認して下さい。");
    EXPECT_EQ(d.folder, dir);
    (void)d.OnButton("folder1");
    EXPECT_EQ(d.folder, dir / "scans");
    EXPECT_EQ(headlessUi().messages().size(), 1u);
}

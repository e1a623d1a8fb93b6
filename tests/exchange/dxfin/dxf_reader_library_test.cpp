// The reader library's calls over the current database: before and after a
// failed read, the layer names, and the thumbnail.
#include "exchange/dxfin/dxf_reader_library.h"

#include "platform/dib.h"
#include "platform/file.h"
#include "platform/text.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/rename_watch.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::u16string U16(const std::filesystem::path& p)
{
    return toUtf16(p.string());
}

int32_t Read(const std::filesystem::path& p)
{
    return odReadDxfFileFast(U16(p), u"/opt/", u"/tmp/", 1, 0, 1, 1, nullptr);
}

TEST(DxfReaderLibrary, FailedReadLeavesNoDatabase)
{
    ScratchFolder dir;
    const auto good = dir / "good.dxf";
    std::ofstream(good) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n0\nENDSEC\n0\nEOF\n";
    ASSERT_EQ(Read(good), 1);
    ASSERT_EQ(odReadDxfEntityCnt(), 1);
    const auto bad = dir / "bad.dxf";
    std::ofstream(bad) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n";
    EXPECT_EQ(Read(bad), 0);
    EXPECT_NE(odReadDxfError().find("not a number"), std::string::npos) << odReadDxfError();
    EXPECT_EQ(odReadDxfEntityCnt(), 0);
    tagDXFLINE line;
    EXPECT_FALSE(odReadDxfLineData(0, line));
    tagDXFHEADER header;
    EXPECT_FALSE(odReadDxfHeaderData(header));
    std::vector<std::u16string> names{u"stale"};
    EXPECT_FALSE(odReadDxfTableLayerName(5, names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Read(dir / "drawing.dwg"), 0);
    EXPECT_NE(odReadDxfError().find("DWG"), std::string::npos);
}

TEST(DxfReaderLibrary, LayerNamesInTableOrderBeyondTheDocumentsLayers)
{
    // 300 layers: all are named, positions 255 and beyond included; the
    // caller bounds them (kDxfDocumentLayers).
    std::string file = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (int i = 0; i < 300; ++i)
        file += "0\nLAYER\n2\nL" + std::to_string(i) + "\n70\n0\n62\n7\n";
    file += "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    ScratchFolder dir;
    std::ofstream(dir / "many.dxf") << file;
    ASSERT_EQ(Read(dir / "many.dxf"), 1);
    ASSERT_EQ(odReadDxfTableLayerCnt(), 300);
    std::vector<std::u16string> names;
    ASSERT_TRUE(odReadDxfTableLayerName(400, names));
    ASSERT_EQ(names.size(), 300u);
    EXPECT_EQ(names[255], u"L255");
    ASSERT_TRUE(odReadDxfTableLayerName(10, names));
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(kDxfDocumentLayers, 255u);
}

// The pixels of a 24-bit BMP file, black as true; empty when it is not one
// of `width` × `height`.
std::vector<std::vector<bool>> BlackPixels(const std::filesystem::path& bmp, int width, int height)
{
    const std::string bytes = fileBytes(bmp);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    BitmapInfoHeader info;
    std::memcpy(&info, bytes.data() + 14, sizeof info);
    uint32_t offset;
    std::memcpy(&offset, bytes.data() + 10, 4);
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (info.width != width || info.height != height || info.bitCount != 24 ||
        bytes.size() < offset + stride * size_t(height))
        return {};
    std::vector<std::vector<bool>> black(size_t(height), std::vector<bool>(size_t(width), false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows bottom-up.
            const char* px =
                bytes.data() + offset + size_t(height - 1 - y) * stride + size_t(x) * 3;
            black[size_t(y)][size_t(x)] = px[0] == 0 && px[1] == 0 && px[2] == 0;
        }
    return black;
}

TEST(DxfReaderThumbnail, FitsTheDrawingIntoTheBitmap)
{
    ScratchFolder dir;
    // A closed square 100 units wide at (1000, 1000): fitted into 196 × 155
    // less 4 pixels each side its height is 146 pixels, so it spans 147
    // rows and columns and stands in the middle of the width.
    std::ofstream(dir / "square.dxf")
        << "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n70\n1\n10\n1000\n20\n1000\n10\n1100\n20\n1000\n"
           "10\n1100\n20\n1100\n10\n1000\n20\n1100\n0\nENDSEC\n0\nEOF\n";
    const auto bmp = dir / "square.bmp";
    ASSERT_EQ(MakeDxfThumbnail(U16(dir / "square.dxf"), U16(bmp), 196, 155), 1);
    const auto black = BlackPixels(bmp, 196, 155);
    ASSERT_FALSE(black.empty());
    int top = 155, bottom = -1, left = 196, right = -1, count = 0;
    for (int y = 0; y < 155; ++y)
        for (int x = 0; x < 196; ++x)
            if (black[size_t(y)][size_t(x)]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
                ++count;
            }
    EXPECT_EQ(top, 4);
    EXPECT_EQ(bottom, 150);
    EXPECT_NEAR(right - left, 146, 1);
    EXPECT_NEAR(left + right, 195, 1) << "centred across";
    // Four sides of 147 pixels, no more.
    EXPECT_NEAR(count, 4 * 146, 4);
    EXPECT_FALSE(black[77][98]) << "the inside stays white";
    for (int y = top; y <= bottom; ++y)
        EXPECT_TRUE(black[size_t(y)][size_t(left)]) << y;

    // Angles and parameters far beyond a turn, or whose difference is
    // not finite: drawn (or left out) in bounded time.
    const std::string huge = "0\nSECTION\n2\nENTITIES\n0\nARC\n40\n5\n50\n1e300\n51\n0\n"
                             "0\nELLIPSE\n11\n3\n40\n0.5\n41\n-1e308\n42\n1e308\n"
                             "0\nLINE\n11\n1e308\n21\n-1e308\n0\nENDSEC\n0\nEOF\n";
    writeFuzzSeed("dxf_reader", "huge-angles", huge);
    std::ofstream(dir / "huge.dxf") << huge;
    EXPECT_EQ(MakeDxfThumbnail(U16(dir / "huge.dxf"), U16(bmp), 196, 155), 1);

    // An empty drawing, and one of a polyface and a polygon mesh, whose
    // vertex lists are no lines: a white bitmap. A file that cannot be
    // read: none, and the current database is not touched.
    std::ofstream(dir / "empty.dxf") << "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    std::ofstream(dir / "meshes.dxf")
        << "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n70\n64\n71\n4\n72\n1\n"
           "0\nVERTEX\n10\n0\n20\n0\n70\n192\n0\nVERTEX\n10\n50\n20\n0\n70\n192\n"
           "0\nVERTEX\n10\n50\n20\n50\n70\n192\n0\nVERTEX\n10\n0\n20\n50\n70\n192\n"
           "0\nVERTEX\n10\n0\n20\n0\n70\n128\n71\n1\n72\n2\n73\n3\n74\n4\n0\nSEQEND\n"
           "0\nPOLYLINE\n66\n1\n70\n16\n71\n2\n72\n2\n"
           "0\nVERTEX\n10\n0\n20\n0\n70\n64\n0\nVERTEX\n10\n9\n20\n0\n70\n64\n"
           "0\nVERTEX\n10\n0\n20\n9\n70\n64\n0\nVERTEX\n10\n9\n20\n9\n70\n64\n0\nSEQEND\n"
           "0\nENDSEC\n0\nEOF\n";
    for (const char* name : {"empty.dxf", "meshes.dxf"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(MakeDxfThumbnail(U16(dir / name), U16(bmp), 196, 155), 1);
        const auto white = BlackPixels(bmp, 196, 155);
        ASSERT_FALSE(white.empty());
        for (const auto& row : white)
            EXPECT_EQ(std::count(row.begin(), row.end(), true), 0);
    }
    ASSERT_EQ(Read(dir / "square.dxf"), 1);
    std::ofstream(dir / "bad.dxf") << "nonsense";
    EXPECT_EQ(MakeDxfThumbnail(U16(dir / "bad.dxf"), U16(dir / "bad.bmp"), 196, 155), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bmp"));
    EXPECT_EQ(odReadDxfEntityCnt(), 1);
    EXPECT_EQ(MakeDxfThumbnail(U16(dir / "square.dxf"), U16(dir / "no" / "such.bmp"), 196, 155), 0);
    EXPECT_EQ(MakeDxfThumbnail(U16(dir / "square.dxf"), U16(bmp), 0, 155), 0);
    // Nothing but the bitmaps in the folder: no temporary left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.path().extension() == ".bmp" ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// A FIFO named as the file to read, with no writer: the append's read and
// the file dialog's preview refuse it at once, as not a regular file,
// rather than wait for a writer. Should a read wait all the same, the test
// gives it a writer that closes at once, so that it ends either way.
TEST(DxfReaderLibrary, AFifoIsRefusedWithoutWaiting)
{
    ScratchFolder dir;
    const auto fifo = dir / "pipe.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::function<int32_t()> read;
    } cases[] = {
        {"append", [&] { return Read(fifo); }},
        {"preview", [&] { return MakeDxfThumbnail(U16(fifo), U16(dir / "pipe.bmp"), 196, 155); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::future<int32_t> result = std::async(std::launch::async, c.read);
        const bool waited = result.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
        if (waited) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_FALSE(waited) << "the read waited for a writer";
        EXPECT_EQ(result.get(), 0);
    }
    EXPECT_NE(odReadDxfError().find("not a regular file"), std::string::npos) << odReadDxfError();
    EXPECT_FALSE(std::filesystem::exists(dir / "pipe.bmp"));
}

// The preview's bitmap takes its name while its writer still holds it:
// another save of the same bitmap that clears the replacements nobody
// holds, run at the moment of the rename, leaves it alone.
TEST(DxfReaderThumbnail, TheBitmapIsHeldUntilItHasItsName)
{
    ScratchFolder dir;
    std::ofstream(dir / "line.dxf")
        << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n9\n21\n5\n"
           "0\nENDSEC\n0\nEOF\n";
    const auto bmp = dir / "line.bmp";
    int cleared = -1;
    {
        const RenameWatch watch([&](const auto&, const std::filesystem::path& to) {
            if (to == bmp)
                cleared = removeStaleReplacements(to);
        });
        EXPECT_EQ(MakeDxfThumbnail(U16(dir / "line.dxf"), U16(bmp), 196, 155), 1);
    }
    EXPECT_EQ(cleared, 0);
    EXPECT_FALSE(BlackPixels(bmp, 196, 155).empty());
}

} // namespace

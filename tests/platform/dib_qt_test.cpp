// Packed bitmaps of real pixel surfaces, read back by Qt's BMP reader: the
// test puts a 14-byte file header before the packed bitmap and compares
// every decoded pixel with the surface it came from. Header fields and
// sizes are worked out by hand for each depth.
#include "platform/dib.h"
#include "platform/qt_raster_dc.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

namespace {

// A pixel surface that reports another depth and, for the indexed depths,
// a system palette.
class DepthDC : public QtRasterDC {
public:
    DepthDC(int32_t width, int32_t height, int32_t bits, std::vector<PaletteEntry> palette = {})
        : QtRasterDC(width, height)
    {
        DeviceCaps c = caps();
        c.bitsPixel = bits;
        c.systemPalette = std::move(palette);
        setCaps(c);
    }
};

// 256 colours: 16 levels of red times 16 levels of blue, green = red.
std::vector<PaletteEntry> paletteOf(size_t count)
{
    std::vector<PaletteEntry> p(count);
    for (size_t i = 0; i < count; ++i) {
        const auto r = static_cast<uint8_t>((i % 16) * 17);
        const auto b = static_cast<uint8_t>((i / 16) * 17);
        p[i] = {r, r, b, 0};
    }
    return p;
}

Color colourOf(const PaletteEntry& e)
{
    return rgb(e.red, e.green, e.blue);
}

// A pattern of colours the depth keeps exactly: palette colours for the
// indexed depths, black and white for one bit, anything above.
Color patternColour(int32_t x, int32_t y, int32_t bits, const std::vector<PaletteEntry>& palette)
{
    if (bits == 1)
        return (x * 3 + y) % 5 < 2 ? rgb(255, 255, 255) : rgb(0, 0, 0);
    if (bits <= 8)
        return colourOf(palette[static_cast<size_t>(x * 7 + y * 13) % palette.size()]);
    return rgb(static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 53),
               static_cast<uint8_t>(x * y + 11));
}

void paint(QtRasterDC& dc, int32_t bits, const std::vector<PaletteEntry>& palette)
{
    for (int32_t y = 0; y < dc.caps().vertRes; ++y)
        for (int32_t x = 0; x < dc.caps().horzRes; ++x)
            (void)dc.fillRect({x, y, x + 1, y + 1},
                              Brush::solid(patternColour(x, y, bits, palette)));
}

BitmapInfoHeader headerOf(const std::vector<uint8_t>& dib)
{
    BitmapInfoHeader h{};
    std::memcpy(&h, dib.data(), sizeof h);
    return h;
}

// The packed bitmap as a BMP file, decoded by Qt.
QImage decode(const std::vector<uint8_t>& dib, uint32_t tableBytes)
{
    const uint32_t fileSize = static_cast<uint32_t>(14 + dib.size());
    const uint32_t offset = 14 + 40 + tableBytes;
    QByteArray file;
    file.append("BM", 2);
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put32(fileSize);
    put32(0);
    put32(offset);
    file.append(reinterpret_cast<const char*>(dib.data()), static_cast<qsizetype>(dib.size()));
    return QImage::fromData(file, "BMP");
}

} // namespace

// Each screen depth: the stored depth, the colour table, the sizes, and
// every pixel of the rectangle as an outside reader sees it.
TEST(DibQt, RectangleOfEachDepthReadsBackPixelForPixel)
{
    struct Case {
        int32_t screenBits;
        uint16_t dibBits;
        uint32_t tableEntries; // also the colours used
        uint32_t stride;       // bytes per row of 13 pixels
    };
    const Case cases[] = {
        {1, 1, 2, 4},    // 13 bits → one word
        {4, 4, 16, 8},   // 52 bits → two words
        {8, 8, 256, 16}, // 13 bytes → 16
        {16, 24, 0, 40}, // 16 bits are stored as 24: 39 bytes → 40
        {24, 24, 0, 40}, //
        {32, 32, 0, 52}, // no table at 32 bits either
    };
    const DcRect rect{3, 2, 16, 9}; // 13 × 7, away from the origin
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenBits << " bits");
        headlessUi().reset();
        const std::vector<PaletteEntry> palette = c.screenBits <= 8 && c.screenBits > 1
                                                      ? paletteOf(size_t{1} << c.screenBits)
                                                      : std::vector<PaletteEntry>{};
        DepthDC screen(20, 12, c.screenBits, palette);
        paint(screen, c.screenBits, palette);
        // A mapping on the screen: the rectangle is still in device units.
        (void)screen.setViewportOrg(-5, 7);
        const std::optional<std::vector<uint8_t>> dib = CopyDCRectToDib(screen, rect);
        ASSERT_TRUE(dib);
        EXPECT_EQ(screen.viewportOrg(), (DcPoint{-5, 7}));

        const BitmapInfoHeader h = headerOf(*dib);
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.width, 13);
        EXPECT_EQ(h.height, 7);
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.bitCount, c.dibBits);
        EXPECT_EQ(h.compression, 0u);
        EXPECT_EQ(h.sizeImage, 7 * c.stride);
        EXPECT_EQ(h.xPelsPerMeter, 0);
        EXPECT_EQ(h.yPelsPerMeter, 0);
        EXPECT_EQ(h.clrUsed, c.tableEntries);
        EXPECT_EQ(h.clrImportant, 0u);
        ASSERT_EQ(dib->size(), 40 + 4 * c.tableEntries + 7 * c.stride);

        // The table: black and white for one bit, else the system palette.
        for (uint32_t i = 0; i < c.tableEntries; ++i) {
            const uint8_t* q = dib->data() + 40 + 4 * i;
            const PaletteEntry want = c.screenBits == 1 ? (i == 0 ? PaletteEntry{0, 0, 0, 0}
                                                                  : PaletteEntry{255, 255, 255, 0})
                                                        : palette[i];
            EXPECT_EQ(q[0], want.blue) << i;
            EXPECT_EQ(q[1], want.green) << i;
            EXPECT_EQ(q[2], want.red) << i;
            EXPECT_EQ(q[3], 0) << i;
        }

        const QImage image = decode(*dib, 4 * c.tableEntries);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), 13);
        ASSERT_EQ(image.height(), 7);
        int wrong = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const QRgb p = image.pixel(x, y);
                const Color got =
                    rgb(static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
                        static_cast<uint8_t>(qBlue(p)));
                if (got != screen.pixel(rect.left + x, rect.top + y))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(headlessUi().messages().empty());
    }
}

// Colours that an indexed depth does not hold take the nearest entry; a
// palette handed in decides the table.
TEST(DibQt, IndexedPixelsTakeTheNearestEntryOfTheGivenPalette)
{
    LogPalette greys;
    for (int i = 0; i < 256; ++i) {
        const auto g = static_cast<uint8_t>(i);
        greys.entries.push_back({g, g, g, 0});
    }
    DepthDC bitmap(3, 1, 8);
    (void)bitmap.fillRect({0, 0, 1, 1}, Brush::solid(rgb(10, 20, 30))); // nearest grey 20
    (void)bitmap.fillRect({1, 0, 2, 1}, Brush::solid(rgb(200, 200, 200)));
    (void)bitmap.fillRect({2, 0, 3, 1}, Brush::solid(rgb(255, 0, 0))); // (85, 85, 85)
    const std::optional<std::vector<uint8_t>> dib = CopyBitmapToDib(&bitmap, &greys);
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib->size(), 40u + 1024u + 4u);
    const uint8_t* pixels = dib->data() + 40 + 1024;
    EXPECT_EQ(pixels[0], 20);
    EXPECT_EQ(pixels[1], 200);
    EXPECT_EQ(pixels[2], 85);
    EXPECT_EQ(pixels[3], 0); // padding
}

#include "platform/dib.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <new>

#include "platform/recording_dc.h"
#include "platform/ui.h"

std::unique_ptr<LogPalette> CreateSystemPalette(const DeviceContext* dc, uint16_t count)
{
    std::unique_ptr<DeviceContext> screen;
    if (!dc) {
        screen = createScreenContext();
        dc = screen.get();
    }
    if (count == 0) {
        const uint32_t depth = static_cast<uint32_t>(dc->deviceCaps(DeviceCap::BitsPixel)) *
                               static_cast<uint32_t>(dc->deviceCaps(DeviceCap::Planes));
        count = static_cast<uint16_t>(uint32_t{1} << (depth % 32));
    }
    auto palette = std::make_unique<LogPalette>();
    palette->entries.resize(count);
    const std::vector<PaletteEntry>& system = dc->caps().systemPalette;
    std::copy_n(system.begin(), std::min<size_t>(system.size(), count), palette->entries.begin());
    return palette;
}

std::unique_ptr<DibSection> CreateDibSection(const DeviceContext& dc, int32_t width, int32_t height)
{
    int32_t bits = dc.deviceCaps(DeviceCap::BitsPixel);
    if (bits == 16)
        bits = 8;
    if (width <= 0 || height <= 0 ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32))
        return nullptr;
    const uint64_t stride =
        (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32 * 4;
    const uint64_t bytes = stride * static_cast<uint64_t>(height);
    if (bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    std::unique_ptr<DibSection> section(new (std::nothrow) DibSection);
    if (!section)
        return nullptr;
    section->header_ = {40, width, height, 1, static_cast<uint16_t>(bits), 0, 0, 0, 0, 0, 0};
    section->stride_ = static_cast<uint32_t>(stride);
    try {
        section->bits_.assign(static_cast<size_t>(bytes), 0);
        // Palette-index usage needs a table for the indexed depths: each
        // pixel value names the palette entry of the same number.
        if (bits <= 8) {
            section->colorIndices_.resize(size_t{1} << bits);
            for (size_t i = 0; i < section->colorIndices_.size(); ++i)
                section->colorIndices_[i] = static_cast<uint16_t>(i);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return section;
}

// ------------------------------------------------------------------ packed bitmaps

namespace {

struct DibLayout {
    int32_t bits = 0;
    uint32_t tableEntries = 0;
    uint64_t stride = 0;
    uint64_t imageBytes = 0;
    uint64_t totalBytes = 0;
};

// The layout of a packed bitmap of a surface of `depth` bits per pixel;
// none for a depth that cannot be stored or a surface without area.
std::optional<DibLayout> LayoutFor(int32_t width, int32_t height, int32_t depth)
{
    DibLayout l;
    l.bits = depth >= 9 && depth <= 23 ? 24 : depth;
    if (width <= 0 || height <= 0 ||
        !(l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 24 || l.bits == 32))
        return std::nullopt;
    // Above 8 bits a table of 2^bits entries would be meaningless (and at 32
    // bits not even representable): true-colour pixels carry their colour.
    l.tableEntries = l.bits <= 8 ? uint32_t{1} << l.bits : 0;
    l.stride = (static_cast<uint64_t>(width) * static_cast<uint64_t>(l.bits) + 31) / 32 * 4;
    l.imageBytes = l.stride * static_cast<uint64_t>(height);
    l.totalBytes =
        sizeof(BitmapInfoHeader) + uint64_t{l.tableEntries} * sizeof(RgbQuad) + l.imageBytes;
    return l;
}

uint32_t ColourDistance(Color c, const RgbQuad& q)
{
    const int dr = int(redOf(c)) - q.red, dg = int(greenOf(c)) - q.green,
              db = int(blueOf(c)) - q.blue;
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// The nearest table entry, the first of equals.
uint8_t NearestEntry(Color c, std::span<const RgbQuad> table)
{
    size_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (size_t i = 0; i < table.size() && bestDistance != 0; ++i) {
        const uint32_t d = ColourDistance(c, table[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

std::optional<std::vector<uint8_t>> PackSurface(const DeviceContext& surface, int32_t depth,
                                                const LogPalette* palette)
{
    const int32_t width = surface.caps().horzRes, height = surface.caps().vertRes;
    const std::optional<DibLayout> layout = LayoutFor(width, height, depth);
    if (!layout || layout->totalBytes > uint64_t{INT32_MAX})
        return std::nullopt; // no memory block of this size is ever handed out
    const DibLayout& l = *layout;

    // The block is obtained and filled in one step here; there is no
    // separate lock. A request the size rules refuse (above) fails
    // silently; memory that cannot be had for the block and what fills it
    // is the failure the user hears about, as on the locking of a movable
    // block.
    std::unique_ptr<LogPalette> own;
    std::vector<uint8_t> dib;
    std::vector<Color> pixels;
    std::vector<RgbQuad> table;
    try {
        if (l.tableEntries > 0 && !palette) {
            own = CreateSystemPalette(nullptr, static_cast<uint16_t>(l.tableEntries));
            palette = own.get();
        }
        dib.assign(static_cast<size_t>(l.totalBytes), 0);
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        table.assign(l.tableEntries, RgbQuad{0, 0, 0, 0});
    } catch (const std::bad_alloc&) {
        (void)ui().messageBox(kDibOutOfMemory, u"", MessageButtons::Ok, MessageIcon::Warning);
        return std::nullopt;
    }
    if (!surface.readPixels({0, 0, width, height}, pixels))
        return std::nullopt;

    const BitmapInfoHeader header{static_cast<uint32_t>(sizeof(BitmapInfoHeader)),
                                  width,
                                  height,
                                  1,
                                  static_cast<uint16_t>(l.bits),
                                  0,
                                  static_cast<uint32_t>(l.imageBytes),
                                  0,
                                  0,
                                  l.tableEntries,
                                  0};
    std::memcpy(dib.data(), &header, sizeof header);

    if (l.bits == 1) {
        table[1] = {255, 255, 255, 0}; // a monochrome surface is black and white
    } else if (palette) {
        for (size_t i = 0; i < table.size() && i < palette->entries.size(); ++i) {
            const PaletteEntry& e = palette->entries[i];
            table[i] = {e.blue, e.green, e.red, 0};
        }
    }
    uint8_t* const tableBytes = dib.data() + sizeof(BitmapInfoHeader);
    if (!table.empty())
        std::memcpy(tableBytes, table.data(), table.size() * sizeof(RgbQuad));

    uint8_t* const image = tableBytes + table.size() * sizeof(RgbQuad);
    Color lastColour = 0;
    uint8_t lastIndex = table.empty() ? 0 : NearestEntry(0, table);
    for (int32_t y = 0; y < height; ++y) {
        // Bottom-up: the first stored row is the surface's last.
        uint8_t* row = image + static_cast<size_t>(height - 1 - y) * l.stride;
        const Color* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            const Color c = src[x];
            if (l.bits >= 24) {
                uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(l.bits / 8);
                p[0] = blueOf(c);
                p[1] = greenOf(c);
                p[2] = redOf(c);
                continue;
            }
            if (c != lastColour) {
                lastColour = c;
                lastIndex = NearestEntry(c, table);
            }
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(l.bits);
            const int shift = 8 - l.bits - static_cast<int>(bit % 8); // leftmost pixel highest
            row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (lastIndex << shift));
        }
    }
    return dib;
}

} // namespace

std::optional<std::vector<uint8_t>> CopyBitmapToDib(const DeviceContext* bitmap,
                                                    const LogPalette* palette)
{
    if (!bitmap)
        return std::nullopt;
    const int32_t depth =
        bitmap->deviceCaps(DeviceCap::BitsPixel) * bitmap->deviceCaps(DeviceCap::Planes);
    return PackSurface(*bitmap, depth, palette);
}

std::optional<std::vector<uint8_t>> CopyDCRectToDib(DeviceContext& dc, const DcRect& rect)
{
    const int32_t depth = dc.deviceCaps(DeviceCap::BitsPixel) * dc.deviceCaps(DeviceCap::Planes);
    const DcRect r = rect.normalized();
    if (r.isEmpty())
        return std::nullopt;
    std::unique_ptr<LogPalette> palette;
    std::unique_ptr<DeviceContext> memory;
    int level = 0;
    // Memory short of the bitmap or its copy is a bitmap that cannot be
    // made: null, silently.
    try {
        if (depth >= 1 && depth <= 8)
            palette = CreateSystemPalette(&dc, static_cast<uint16_t>(1u << depth));
        memory = dc.createCompatible(r.width(), r.height());
        if (!memory)
            return std::nullopt;
        // The rectangle is in device units: copy with the identity mapping.
        level = dc.saveState();
        (void)dc.setMapMode(MapMode::Text);
        (void)dc.setWindowOrg(0, 0);
        (void)dc.setViewportOrg(0, 0);
        (void)memory->bitBlt(0, 0, r.width(), r.height(), &dc, r.left, r.top, RasterOp::SrcCopy);
        (void)dc.restoreState(level);
    } catch (const std::bad_alloc&) {
        if (level > 0)
            (void)dc.restoreState(level);
        return std::nullopt;
    }
    // The memory surface stands for a bitmap of the device's depth.
    return PackSurface(*memory, depth, palette.get());
}

#include "raster/io/tiff_page_info.h"

#include <algorithm>
#include <vector>

#include "raster/io/app_writers/tiff_page_writer.h"

namespace {

struct Reader {
    FILE* f;
    bool big = false;
    int64_t size = 0;

    bool seek(int64_t at) const
    {
        return at >= 0 && at <= size && fseek(f, long(at), SEEK_SET) == 0;
    }
    bool u16(uint32_t* v) const
    {
        uint8_t b[2];
        if (fread(b, 1, 2, f) != 2)
            return false;
        *v = big ? (uint32_t(b[0]) << 8 | b[1]) : (uint32_t(b[1]) << 8 | b[0]);
        return true;
    }
    bool u32(uint32_t* v) const
    {
        uint8_t b[4];
        if (fread(b, 1, 4, f) != 4)
            return false;
        *v = big ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                 : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
        return true;
    }
};

bool openReader(FILE* file, Reader& r)
{
    r.f = file;
    if (fseek(file, 0, SEEK_END) != 0)
        return false;
    r.size = ftell(file);
    uint8_t order[2];
    if (r.size < 8 || fseek(file, 0, SEEK_SET) != 0 || fread(order, 1, 2, file) != 2)
        return false;
    if (order[0] != order[1] || (order[0] != 'I' && order[0] != 'M'))
        return false;
    r.big = order[0] == 'M';
    uint32_t magic;
    return r.u16(&magic) && magic == 42;
}

// A directory's bytes: its entry count, entries and next-directory field.
struct Span {
    int64_t begin, end;
};

// Walks the chain: the directory offsets in order and the position of the
// last next-directory field; with `spans`, each directory's bytes in order.
bool walk(const Reader& r, int32_t wanted, int64_t* wantedIfd, int32_t* count, int64_t* lastLink,
          std::vector<Span>* spans = nullptr)
{
    const int64_t maxVisits = r.size / 6 + 1;
    int64_t link = 4;
    int32_t n = 0;
    for (;;) {
        uint32_t offset, entries;
        if (!r.seek(link) || !r.u32(&offset))
            return false;
        if (offset == 0)
            break;
        if (offset + int64_t{2} > r.size || ++n > maxVisits)
            return false;
        if (n == wanted)
            *wantedIfd = offset;
        if (!r.seek(offset) || !r.u16(&entries))
            return false;
        link = offset + 2 + int64_t{12} * entries;
        if (link + 4 > r.size)
            return false;
        if (spans)
            spans->push_back({offset, link + 4});
        if (n >= kTiffPageCountLimit && !lastLink && wanted <= n)
            break;
    }
    *count = n;
    if (lastLink)
        *lastLink = link;
    return wanted == 0 || wanted <= n;
}

bool readValue(const Reader& r, uint32_t type, uint32_t count, int64_t entry, uint32_t* value)
{
    if (count < 1 || !r.seek(entry + 8))
        return false;
    // SHORT or LONG values that do not fit the entry's four bytes lie at
    // the offset it holds; the first one is taken.
    if ((type == 3 && count > 2) || (type == 4 && count > 1)) {
        uint32_t offset;
        if (!r.u32(&offset) || !r.seek(offset))
            return false;
    }
    return type == 3 ? r.u16(value) : r.u32(value);
}

// The values of an array entry of SHORT or LONG values.
bool readArray(const Reader& r, uint32_t type, uint32_t count, int64_t entry,
               std::vector<uint32_t>& values)
{
    const uint32_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
    if (size == 0 || count == 0 || int64_t{count} * size > r.size)
        return false;
    int64_t at = entry + 8;
    if (int64_t{count} * size > 4) {
        uint32_t offset;
        if (!r.seek(at) || !r.u32(&offset))
            return false;
        at = offset;
    }
    if (!r.seek(at))
        return false;
    values.resize(count);
    for (uint32_t& v : values)
        if (!(size == 2 ? r.u16(&v) : r.u32(&v)))
            return false;
    return true;
}

bool readRational(const Reader& r, int64_t entry, double* value)
{
    uint32_t offset, num, den;
    if (!r.seek(entry + 8) || !r.u32(&offset) || !r.seek(offset) || !r.u32(&num) || !r.u32(&den))
        return false;
    *value = den ? double(num) / den : 0;
    return true;
}

} // namespace

int ReadTiffPageInfo(FILE* file, int32_t page, TiffPageInfo* info)
{
    Reader r;
    if (!file || !info || page < 0 || !openReader(file, r))
        return 0;
    TiffPageInfo out;
    int64_t ifd = 0;
    if (!walk(r, page, &ifd, &out.pageCount, nullptr))
        return 0;
    if (page == 0) {
        *info = out;
        return 1;
    }
    uint32_t entries;
    if (!r.seek(ifd) || !r.u16(&entries))
        return 0;
    uint32_t unit = 2;
    double xr = 0, yr = 0;
    // The strip tables are read after the entries, once each, from the last
    // entry that gives them: read at every entry, a directory repeating one
    // would cost its size for each repeat.
    struct Table {
        int64_t entry = -1;
        uint32_t type = 0, count = 0;
    } offsetsAt, countsAt;
    for (uint32_t i = 0; i < entries; ++i) {
        const int64_t e = ifd + 2 + int64_t{12} * i;
        uint32_t tag, type, count, v = 0;
        if (!r.seek(e) || !r.u16(&tag) || !r.u16(&type) || !r.u32(&count))
            return 0;
        switch (tag) {
        case 256:
            if (!readValue(r, type, count, e, &out.width))
                return 0;
            break;
        case 257:
            if (!readValue(r, type, count, e, &out.height))
                return 0;
            break;
        case 258:
            if (!readValue(r, type, count, e, &v))
                return 0;
            out.bitsPerSample = static_cast<uint16_t>(v);
            if (count > 1) // one value per sample: several samples are never 1-bit pages
                out.bitsPerSample =
                    static_cast<uint16_t>(std::min<uint64_t>(uint64_t{v} * count, 0xFFFF));
            break;
        case 262:
            if (!readValue(r, type, count, e, &v))
                return 0;
            out.photometric = static_cast<uint16_t>(v);
            break;
        case 277:
            if (!readValue(r, type, count, e, &v))
                return 0;
            out.samplesPerPixel = static_cast<uint16_t>(v);
            break;
        case 282:
            if (!readRational(r, e, &xr))
                return 0;
            break;
        case 283:
            if (!readRational(r, e, &yr))
                return 0;
            break;
        case 273:
        case 324: offsetsAt = {e, type, count}; break;
        case 279:
        case 325: countsAt = {e, type, count}; break;
        case 296:
            if (!readValue(r, type, count, e, &unit))
                return 0;
            break;
        default: break;
        }
    }
    std::vector<uint32_t> offsets, counts;
    for (auto [table, values] : {std::pair{&offsetsAt, &offsets}, std::pair{&countsAt, &counts}})
        if (table->entry >= 0 && !readArray(r, table->type, table->count, table->entry, *values))
            return 0;
    out.dataInside = !offsets.empty() && offsets.size() == counts.size();
    for (size_t i = 0; out.dataInside && i < offsets.size(); ++i)
        out.dataInside = int64_t{offsets[i]} + counts[i] <= r.size;
    const double perInch = unit == 3 ? 2.54 : 1.0;
    out.xDpi = xr * perInch;
    out.yDpi = yr * perInch;
    *info = out;
    return 1;
}

int AppendTiffPage(FILE* file, const BitmapInfoHeader* header, const uint8_t* pixels, double xDpi,
                   double yDpi)
{
    Reader r;
    if (!file || !openReader(file, r) || r.big)
        return 0;
    int32_t count = 0;
    int64_t ifd = 0, lastLink = 0;
    std::vector<Span> spans;
    if (!walk(r, 0, &ifd, &count, &lastLink, &spans))
        return 0;
    // The link written must not land on the header or another directory: a
    // malformed chain would change under it and lose the pages it holds.
    auto overlaps = [&](int64_t begin, int64_t end) {
        return begin < lastLink + 4 && lastLink < end;
    };
    if (overlaps(0, 8))
        return 0;
    for (size_t i = 0; i + 1 < spans.size(); ++i)
        if (overlaps(spans[i].begin, spans[i].end))
            return 0;
    if (fseek(file, 0, SEEK_END) != 0)
        return 0;
    int64_t end = ftell(file);
    if (end < 0 || end > 0x7ffffff0)
        return 0;
    if (end & 1) { // directories start on a word boundary
        if (fputc(0, file) == EOF)
            return 0;
        ++end;
    }
    auto position = static_cast<int32_t>(end);
    if (!WriteTiffPage(file, &position, header, pixels, xDpi, yDpi) || fflush(file) != 0)
        return 0;
    const auto at = static_cast<uint32_t>(end);
    const uint8_t link[4] = {uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
    if (fseek(file, long(lastLink), SEEK_SET) != 0 || fwrite(link, 1, 4, file) != 4 ||
        fflush(file) != 0)
        return 0;
    return fseek(file, 0, SEEK_END) == 0 ? 1 : 0;
}

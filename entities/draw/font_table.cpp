/*
 * Turns platform font records into table entries, finds or appends them by content, and builds a
 * full record again for a given height and direction. Both lookups share one search based on
 * FontEntriesMatch. The same packed 16-byte head serves that comparison and the stored form, where
 * the face follows as UTF-16 or code page 932 depending on the stamp. Entries are appended and not
 * reordered here, so an index holds until ReadFontTable replaces the table's contents.
 */
#include "entities/draw/font_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "environment/text_files.h"
#include "geometry/text_helpers.h"
#include "platform/bytestream.h"
#include "platform/math_constants.h"

FontTable GlobalFontTable;

namespace {

LogFont InitialTextFont()
{
    LogFont f;
    f.setFaceName(u"ＭＳ ゴシック");
    f.weight = 400;
    f.escapement = 450;
    f.charSet = 1;
    f.outPrecision = 7;
    return f;
}

} // namespace

LogFont CurrentTextFont = InitialTextFont();

namespace {

constexpr size_t kFaceUnits = 32;
constexpr size_t kHeadBytes = 16;    // orientation, weight, eight flag bytes
constexpr size_t kOldFaceBytes = 32; // code page 932 face field of old files

// Stops after 32 units when there is no terminator, so a completely filled field is still read
// within bounds. The view points into the entry and must not outlive it.
std::u16string_view Face(const FontTableEntry& e)
{
    size_t n = 0;
    while (n < kFaceUnits && e.faceName[n])
        ++n;
    return {e.faceName, n};
}

void SetFace(FontTableEntry& e, std::u16string_view face)
{
    // The whole field is cleared first because FontEntriesMatch also compares units behind the
    // terminator; remains of a longer name would make equal faces differ.
    std::memset(e.faceName, 0, sizeof e.faceName);
    // The last unit stays the terminator.
    for (size_t i = 0; i < face.size() && i < kFaceUnits - 1; ++i)
        e.faceName[i] = face[i];
}

void PackHead(const FontTableEntry& e, uint8_t* out)
{
    // Shifting puts the low byte first whatever the machine's own byte order: weight 400, which is
    // 0x190, becomes 90 01 00 00 at offsets 4 to 7.
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(static_cast<uint32_t>(e.orientation) >> (8 * i));
        out[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(e.weight) >> (8 * i));
    }
    const uint8_t flags[8] = {e.italic,       e.underline,     e.strikeOut, e.charSet,
                              e.outPrecision, e.clipPrecision, e.quality,   e.pitchAndFamily};
    std::memcpy(out + 8, flags, 8);
}

void UnpackHead(const uint8_t* in, FontTableEntry& e)
{
    // Gathered unsigned because the fourth byte reaches the sign bit; the casts below then bring
    // negative values back.
    uint32_t o = 0, w = 0;
    for (int i = 0; i < 4; ++i) {
        o |= uint32_t{in[i]} << (8 * i);
        w |= uint32_t{in[4 + i]} << (8 * i);
    }
    e.orientation = static_cast<int32_t>(o);
    e.weight = static_cast<int32_t>(w);
    e.italic = in[8];
    e.underline = in[9];
    e.strikeOut = in[10];
    e.charSet = in[11];
    e.outPrecision = in[12];
    e.clipPrecision = in[13];
    e.quality = in[14];
    e.pitchAndFamily = in[15];
}

// The face in code page 932, cut at a character boundary so that it and
// its terminator fit the 32-byte field.
std::string OldFace(std::u16string_view face)
{
    std::string out;
    for (char16_t c : face) {
        std::string one = WideToCp932(std::u16string(1, c));
        // At most 31 bytes are kept. After fifteen two-byte characters, 30 bytes, a sixteenth
        // would make 32, so it and everything after it are dropped.
        if (out.size() + one.size() > kOldFaceBytes - 1)
            break;
        out += one;
    }
    return out;
}

int32_t FindOrAppend(FontTable& table, const FontTableEntry& font, bool markShiftJis)
{
    // The charset is settled before the search, so that the same source
    // entry finds the entry it added before instead of adding it again.
    FontTableEntry wanted = font;
    const char16_t first = font.faceName[0];
    if (markShiftJis && ((first & 0x80) || first == u'@'))
        wanted.charSet = 128;
    for (int32_t i = 0; i < table.Count(); ++i)
        if (FontEntriesMatch(table.entries[static_cast<size_t>(i)], wanted))
            return i;
    table.entries.push_back(wanted);
    return table.Count() - 1;
}

} // namespace

bool FontEntriesMatch(const FontTableEntry& a, const FontTableEntry& b)
{
    uint8_t ha[kHeadBytes], hb[kHeadBytes];
    PackHead(a, ha);
    PackHead(b, hb);
    // Besides the names up to their terminators, the first 16 units are compared raw, so different
    // data behind a short name's terminator keeps two entries apart.
    return Face(a) == Face(b) && std::memcmp(ha, hb, kHeadBytes) == 0 &&
           std::memcmp(a.faceName, b.faceName, 32) == 0;
}

// Height, width and escapement are left out, as they belong to the single text and not to the
// font; MakeLogFont sets them anew. Texts that differ just in size or direction can therefore
// share one entry.
FontTableEntry FontEntryOf(const LogFont& font)
{
    FontTableEntry e;
    e.orientation = font.orientation;
    e.weight = font.weight;
    e.italic = font.italic;
    e.underline = font.underline;
    e.strikeOut = font.strikeOut;
    e.charSet = font.charSet;
    e.outPrecision = font.outPrecision;
    e.clipPrecision = font.clipPrecision;
    e.quality = font.quality;
    e.pitchAndFamily = font.pitchAndFamily;
    for (size_t i = 0; i < kFaceUnits; ++i)
        e.faceName[i] = font.faceName[i];
    return e;
}

int32_t FindOrAddFont(const LogFont& font)
{
    return FindOrAppend(GlobalFontTable, FontEntryOf(font), false);
}

int MakeLogFont(int32_t index, int32_t height, double dx, double dy, LogFont& out)
{
    // A lost index takes the face of the current text font, but the height
    // and turn of the text like any other: the font's own escapement and
    // height are those of the text last typed.
    const bool known = index >= 0 && index < GlobalFontTable.Count();
    const FontTableEntry e =
        known ? GlobalFontTable.entries[static_cast<size_t>(index)] : FontEntryOf(CurrentTextFont);
    out = LogFont{};
    out.height = -std::max(height, 1);
    out.width = 0;
    // The sheet's y grows downwards, so dy is negated to get a counter-clockwise angle. For
    // direction (1, 1) this gives -45 degrees; the full turn added below makes it 315, and the
    // escapement comes to about 3150.
    double a = std::atan2(-dy, dx);
    if (!std::isfinite(a))
        a = 0; // a direction read from a damaged file
    if (a < 0)
        a += 2 * kPi;
    // Tenths of a degree, counter-clockwise as seen on the device.
    out.escapement = static_cast<int32_t>(a * 572.9577951308232);
    out.orientation = 0;
    out.weight = e.weight;
    out.italic = e.italic;
    out.underline = e.underline;
    out.strikeOut = e.strikeOut;
    out.charSet = e.charSet;
    out.outPrecision = e.outPrecision;
    out.clipPrecision = e.clipPrecision;
    out.quality = e.quality;
    out.pitchAndFamily = e.pitchAndFamily;
    out.setFaceName(Face(e));
    return 1;
}

int32_t FindOrAddFontEntry(FontTable& table, int32_t index, const FontTable& source)
{
    if (index < 0 || index >= source.Count())
        return -1;
    return FindOrAppend(table, source.entries[static_cast<size_t>(index)], true);
}

int WriteFontTable(const FontTable& table, ByteStream& file, uint32_t stamp)
{
    if (!writeI32(file, table.Count()))
        return 0;
    const bool unicode = stamp >= kUnicodeTextStamp;
    std::vector<uint8_t> bytes;
    bytes.reserve(table.entries.size() * (unicode ? 80 : 48));
    for (const auto& e : table.entries) {
        uint8_t head[kHeadBytes];
        PackHead(e, head);
        bytes.insert(bytes.end(), head, head + kHeadBytes);
        if (unicode) {
            for (char16_t c : e.faceName) {
                bytes.push_back(static_cast<uint8_t>(c));
                bytes.push_back(static_cast<uint8_t>(c >> 8));
            }
        } else {
            std::string face = OldFace(Face(e));
            // Zero padding brings each old entry to 48 bytes, which lets ReadFontTable step
            // through them at a fixed distance.
            face.resize(kOldFaceBytes, '\0');
            bytes.insert(bytes.end(), face.begin(), face.end());
        }
    }
    // An empty table is complete with its count, so the write is skipped rather than called with
    // no bytes and a possibly null pointer.
    return bytes.empty() || writeBytes(file, bytes.data(), bytes.size());
}

int ReadFontTable(FontTable& table, ByteStream& file, uint32_t stamp)
{
    int32_t count;
    if (!readI32(file, count) || count < 0)
        return 0;
    const bool unicode = stamp >= kUnicodeTextStamp;
    const int64_t entryBytes = unicode ? 80 : 48;
    // Checked before anything is allocated, so a damaged count cannot demand more memory than the
    // stream could fill. The product is taken in 64 bits: even 2147483647 entries of 80 bytes do
    // not overflow.
    if (count * entryBytes > file.remaining())
        return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(count * entryBytes));
    if (!bytes.empty() && !readBytes(file, bytes.data(), bytes.size()))
        return 0;
    std::vector<FontTableEntry> entries(static_cast<size_t>(count));
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint8_t* p = bytes.data() + i * static_cast<size_t>(entryBytes);
        FontTableEntry& e = entries[i];
        UnpackHead(p, e);
        if (unicode) {
            std::u16string face(kFaceUnits, u'\0');
            for (size_t k = 0; k < kFaceUnits; ++k)
                face[k] =
                    static_cast<char16_t>(p[kHeadBytes + 2 * k] | (p[kHeadBytes + 2 * k + 1] << 8));
            // A field without a zero is passed on with all 32 units, of which SetFace keeps 31 to
            // leave room for the terminator.
            SetFace(e, std::u16string_view(face.data(), face.find(u'\0') == std::u16string::npos
                                                            ? kFaceUnits
                                                            : face.find(u'\0')));
        } else {
            const char* f = reinterpret_cast<const char*>(p + kHeadBytes);
            size_t n = 0;
            while (n < kOldFaceBytes && f[n])
                ++n;
            SetFace(e, Cp932ToWide(std::string(f, n)));
        }
        // WriteFontTable stores these two flags but reading drops them, so an entry saved with
        // underline comes back without it and no longer matches the font it was made from.
        e.underline = 0;
        e.strikeOut = 0;
    }
    table.entries = std::move(entries);
    return 1;
}

/*
 * Converts between the classifier's pattern list and the bytes of its training file. Loading
 * measures the file, reads it whole and hands the bytes to the parser, which checks the header
 * before it decodes records. Saving encodes the whole list in memory, then writes a temporary file
 * that replaces the target. Both directions share the big-endian word helpers and the record
 * layout, so a change to one needs the same change in the other.
 */
#include "recognition/icr_train_file.h"

#include "platform/file.h"
#include "platform/regular_file.h"

#include <cstring>
#include <new>
#include <random>
#include <system_error>
#include <vector>

namespace {

constexpr uint16_t kMagic = 16384;
constexpr uint16_t kVersion = 2;
constexpr uint16_t kKindRead = 2;
constexpr uint16_t kKindWritten = 1;

uint16_t wordAt(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void putWord(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xff));
}

// Reads the first 12 bytes, so the caller must have checked the length. The kind is tested before
// the grid size: a file wrong in both reports ICR_FILE_UNREADABLE. The filler words are not looked
// at.
int32_t headerStatus(const uint8_t* h, bool loadAnyFile)
{
    if (wordAt(h) != kMagic || wordAt(h + 2) != kVersion || wordAt(h + 4) != 0)
        return ICR_FILE_BAD_HEADER;
    if (wordAt(h + 6) != kKindRead && !loadAnyFile)
        return ICR_FILE_UNREADABLE;
    if (wordAt(h + 8) != ICR_CELLS || wordAt(h + 10) != ICR_CELLS)
        return ICR_FILE_BAD_HEADER;
    return ICR_FILE_OK;
}

// Needs ICR_RECORD_BYTES readable at r. Cells start at byte 16: column 2, row 3 is byte 16 + 2 *
// 20 + 3 = 59, and the last cell is byte 415.
void decodeRecord(const uint8_t* r, IcrPattern& p)
{
    std::memcpy(p.label, r, ICR_LABEL_BYTES);
    p.orient = static_cast<int16_t>(wordAt(r + 8));
    p.size = static_cast<int16_t>(wordAt(r + 10));
    p.gorient = static_cast<int16_t>(wordAt(r + 12));
    p.gsize = static_cast<int16_t>(wordAt(r + 14));
    for (int c = 0; c < ICR_CELLS; ++c)
        for (int row = 0; row < ICR_CELLS; ++row)
            p.cells[c][row] = r[16 + c * ICR_CELLS + row];
    // Computed last, because it is derived from the cells filled in above.
    p.energy = IcrPatternEnergy(p);
}

} // namespace

int32_t IcrParseTrainFile(const uint8_t* bytes, size_t size, bool loadAnyFile,
                          IcrPatternList& patterns)
{
    if (size == 0)
        return ICR_FILE_OK;
    if (size < ICR_HEADER_BYTES || size > kIcrMaxTrainBytes)
        return ICR_FILE_BAD_HEADER;
    if (const int32_t status = headerStatus(bytes, loadAnyFile); status != ICR_FILE_OK)
        return status;
    try {
        // Records gather in a local list, so a short record or failed allocation midway leaves the
        // caller's list untouched.
        IcrPatternList read;
        for (size_t at = ICR_HEADER_BYTES; at < size; at += ICR_RECORD_BYTES) {
            // at < size keeps the subtraction from wrapping. With 536 bytes the second record
            // starts at 436, has 100 bytes left and fails.
            if (size - at < ICR_RECORD_BYTES)
                return ICR_FILE_SHORT_RECORD;
            decodeRecord(bytes + at, read.emplace_front());
        }
        // Splicing relinks the nodes without allocating, so nothing can fail halfway.
        patterns.splice(patterns.begin(), read);
    } catch (const std::bad_alloc&) {
        return ICR_FILE_NO_MEMORY;
    }
    return ICR_FILE_OK;
}

int32_t IcrReadTrainFile(bool loadAnyFile, const std::filesystem::path& name,
                         IcrPatternList& patterns)
{
    FileHandle file = openRegularFile(name);
    if (!file)
        return ICR_FILE_UNREADABLE;
    const std::optional<uint64_t> size = regularFileSize(file.get());
    if (!size)
        return ICR_FILE_UNREADABLE;
    if (*size > kIcrMaxTrainBytes)
        return ICR_FILE_BAD_HEADER;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(*size));
    } catch (const std::bad_alloc&) {
        return ICR_FILE_NO_MEMORY;
    }
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A file that shrank under us reads as what it holds now.
    return IcrParseTrainFile(bytes.data(), got, loadAnyFile, patterns);
}

std::string IcrEncodeTrainFile(const IcrPatternList& patterns)
{
    // The filler words mean nothing; they vary as they always have.
    static std::minstd_rand filler{std::random_device{}()};
    std::string out;
    out.reserve(ICR_HEADER_BYTES + patterns.size() * ICR_RECORD_BYTES);
    // The kind written here passes headerStatus only when loadAnyFile is set.
    for (uint16_t w :
         {kMagic, kVersion, uint16_t{0}, kKindWritten, uint16_t{ICR_CELLS}, uint16_t{ICR_CELLS}})
        putWord(out, w);
    for (int i = 0; i < 4; ++i)
        putWord(out, static_cast<uint16_t>(filler() % 40));
    // Oldest first: reading puts each record in front, so a file read back
    // holds its patterns in the order they were written from.
    for (auto it = patterns.rbegin(); it != patterns.rend(); ++it) {
        const IcrPattern& p = *it;
        out.append(p.label, ICR_LABEL_BYTES);
        // Negative values keep their bit pattern: -1 is stored as FF FF and decodeRecord casts it
        // back to -1.
        for (int16_t w : {p.orient, p.size, p.gorient, p.gsize})
            putWord(out, static_cast<uint16_t>(w));
        for (const auto& column : p.cells)
            out.append(reinterpret_cast<const char*>(column), ICR_CELLS);
    }
    return out;
}

int32_t IcrWriteTrainFile(const std::filesystem::path& name, const IcrPatternList& patterns,
                          int32_t* written)
{
    *written = 0;
    const std::filesystem::path target = saveTarget(name);
    // Mode r+b neither creates nor truncates, so this only probes that the target exists and can
    // be written.
    if (target.empty() || !openFile(target, "r+b"))
        return ICR_FILE_NOT_WRITABLE;
    std::string bytes;
    // Encoding comes before the temporary file is created, so running out of memory here leaves
    // nothing to remove.
    try {
        bytes = IcrEncodeTrainFile(patterns);
    } catch (const std::bad_alloc&) {
        return ICR_FILE_WRITE_FAILED;
    }
    std::filesystem::path temporary;
    FileHandle file = createReplacementFile(target, &temporary);
    if (!file)
        return ICR_FILE_NOT_WRITABLE;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        // Closed first, as some platforms refuse to delete an open file.
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return ICR_FILE_WRITE_FAILED;
    }
    if (!commitReplacementFile(std::move(file), temporary, target))
        return ICR_FILE_WRITE_FAILED;
    *written = static_cast<int32_t>(patterns.size());
    return ICR_FILE_OK;
}

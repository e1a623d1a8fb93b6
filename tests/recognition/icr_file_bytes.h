// Training files written byte by byte as the format lays them out, for the
// classifier's tests to read, and a reader of the same layout to check what
// the classifier wrote.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Lays a file out as a 20-byte header followed by 416-byte records, with 16-bit words stored high
// byte first. trainFileBytes joins headerBytes and one recordBytes per entry, both writing words
// through appendWord; recordsIn walks the same offsets back through wordIn. The two directions
// share no layout constants, so a changed field has to be changed in both.
struct RecordBytes {
    std::string label; // at most 8 bytes
    int16_t orient = 0;
    int16_t size = 0;
    int16_t gorient = 0;
    int16_t gsize = 0;
    // [column][row]
    std::array<std::array<uint8_t, 20>, 20> cells{};
};

inline void appendWord(std::string& out, uint16_t w)
{
    out.push_back(static_cast<char>(w >> 8));
    out.push_back(static_cast<char>(w & 0xff));
}

inline std::string headerBytes(uint16_t kind = 2,
                               std::array<uint16_t, 6> words = {16384, 2, 0, 0, 20, 20})
{
    // Replaces the fourth entry of words, so a kind passed there is lost.
    words[3] = kind;
    std::string out;
    for (uint16_t w : words)
        appendWord(out, w);
    for (uint16_t w : {7, 39, 0, 12})
        appendWord(out, w);
    return out;
}

inline std::string recordBytes(const RecordBytes& r)
{
    std::string out(8, '\0');
    // A shorter label keeps its zero padding; one of 8 bytes or more fills the field and leaves no
    // terminator.
    std::memcpy(out.data(), r.label.data(), std::min<size_t>(8, r.label.size()));
    for (int16_t w : {r.orient, r.size, r.gorient, r.gsize})
        appendWord(out, static_cast<uint16_t>(w));
    for (const auto& column : r.cells)
        for (uint8_t v : column)
            out.push_back(static_cast<char>(v));
    return out;
}

inline std::string trainFileBytes(const std::vector<RecordBytes>& records, uint16_t kind = 2)
{
    std::string out = headerBytes(kind);
    for (const RecordBytes& r : records)
        out += recordBytes(r);
    return out;
}

inline uint16_t wordIn(const std::string& bytes, size_t at)
{
    // Without the unsigned casts a low byte such as 0x90 could sign-extend and overwrite the high
    // byte.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

// The records of a file's bytes, in file order (header not checked).
inline std::vector<RecordBytes> recordsIn(const std::string& bytes)
{
    std::vector<RecordBytes> out;
    // An incomplete last record is dropped: 851 bytes give one record, since the second would end
    // at 436 + 416 = 852.
    for (size_t at = 20; at + 416 <= bytes.size(); at += 416) {
        RecordBytes r;
        r.label = std::string(bytes.data() + at, 8);
        // Cuts at the first zero; a full label stops at the string's own terminator, keeping all 8
        // bytes.
        r.label.resize(std::strlen(r.label.c_str()));
        r.orient = static_cast<int16_t>(wordIn(bytes, at + 8));
        r.size = static_cast<int16_t>(wordIn(bytes, at + 10));
        r.gorient = static_cast<int16_t>(wordIn(bytes, at + 12));
        r.gsize = static_cast<int16_t>(wordIn(bytes, at + 14));
        for (int c = 0; c < 20; ++c)
            for (int row = 0; row < 20; ++row)
                r.cells[c][row] = static_cast<uint8_t>(bytes[at + 16 + c * 20 + row]);
        out.push_back(r);
    }
    return out;
}

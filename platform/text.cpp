// Conversion runs through glibc iconv, one unit at a time on failure so that
// Replace mode can substitute exactly the offending character.
#include "platform/text.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <mutex>
#include <vector>

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on an unconvertible or invalid unit either fails or
    // writes `replacement` and skips `unit` input bytes.
    bool run(const char* in, size_t inLen, std::string& out, Unconvertible mode,
             std::string_view replacement, size_t unit, bool* replaced)
    {
        if (replaced)
            *replaced = false;
        out.clear();
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> buf(4 * inLen + 16);
        char* src = const_cast<char*>(in);
        size_t left = inLen;
        while (true) {
            char* dst = buf.data();
            size_t room = buf.size();
            size_t rc = iconv(cd_, left ? &src : nullptr, &left, &dst, &room);
            out.append(buf.data(), dst);
            if (rc != static_cast<size_t>(-1)) {
                if (left == 0)
                    break;
                continue;
            }
            if (errno == E2BIG)
                continue;
            // EILSEQ: no form in the target or a broken sequence; EINVAL: a
            // sequence cut off at the end of the input.
            if (mode == Unconvertible::Fail || left == 0)
                return false;
            out.append(replacement);
            if (replaced)
                *replaced = true;
            size_t skip = std::min(unit, left);
            src += skip;
            left -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            if (left == 0)
                break;
        }
        // Converters that hold a character back to combine it with the next
        // (CP1255, CP1258) give it up only when told the input has ended.
        char* dst = buf.data();
        size_t room = buf.size();
        if (iconv(cd_, nullptr, nullptr, &dst, &room) != static_cast<size_t>(-1))
            out.append(buf.data(), dst);
        return true;
    }

private:
    iconv_t cd_;
};

const std::string_view kReplacementUtf16("\xFD\xFF", 2);

bool fromUtf16(std::u16string_view in, std::string& out, const char* to, Unconvertible mode,
               std::string_view replacement, bool* replaced)
{
    Converter c(to, "UTF-16LE");
    return c.run(reinterpret_cast<const char*>(in.data()), in.size() * 2, out, mode, replacement, 2,
                 replaced);
}

bool toUtf16(std::string_view in, std::u16string& out, const char* from, Unconvertible mode,
             bool* replaced)
{
    Converter c("UTF-16LE", from);
    std::string bytes;
    bool ok = c.run(in.data(), in.size(), bytes, mode, kReplacementUtf16, 1, replaced);
    out.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace

bool utf8ToUtf16(std::string_view in, std::u16string& out, Unconvertible mode, bool* replaced)
{
    return toUtf16(in, out, "UTF-8", mode, replaced);
}

bool cp932ToUtf16(std::string_view in, std::u16string& out, Unconvertible mode, bool* replaced)
{
    return toUtf16(in, out, "CP932", mode, replaced);
}

bool utf16ToUtf8(std::u16string_view in, std::string& out, Unconvertible mode, bool* replaced)
{
    bool ok = fromUtf16(in, out, "UTF-8", mode, "\xEF\xBF\xBD", replaced);
    if (!ok)
        out.clear();
    return ok;
}

bool utf16ToCp932(std::u16string_view in, std::string& out, Unconvertible mode, bool* replaced)
{
    bool ok = fromUtf16(in, out, "CP932", mode, "?", replaced);
    if (!ok)
        out.clear();
    return ok;
}

namespace {

// The iconv name of a single-byte Windows code page the program reads, or
// null.
bool singleBytePageName(int codePage, char (&name)[16])
{
    switch (codePage) {
    case 10000: std::snprintf(name, sizeof name, "MACINTOSH"); return true;
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258: std::snprintf(name, sizeof name, "CP%d", codePage); return true;
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28599) { // ISO 8859-1 … 9
        std::snprintf(name, sizeof name, "ISO-8859-%d", codePage - 28590);
        return true;
    }
    return false;
}

constexpr char16_t kUndefined = 0xFFFF;

// A single-byte page as a table of its 256 characters, each byte decoded
// alone: the pages with combining marks (1255, 1258) then keep them apart
// as the bytes are, rather than composed as glibc would compose a run.
// Bytes the page leaves undefined are kUndefined.
const std::array<char16_t, 256>* singleByteTable(int codePage)
{
    char name[16];
    if (!singleBytePageName(codePage, name))
        return nullptr;
    static std::mutex mutex;
    static std::map<int, std::array<char16_t, 256>> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    auto [at, fresh] = tables.try_emplace(codePage);
    if (!fresh)
        return &at->second;
    std::array<char16_t, 256>& table = at->second;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        std::u16string one;
        table[size_t(byte)] =
            toUtf16(std::string_view(&in, 1), one, name, Unconvertible::Fail, nullptr) &&
                    one.size() == 1
                ? one[0]
                : kUndefined;
    }
    // Apple's table since Mac OS 8.5: 0xC6 is the increment sign, not Greek
    // delta as older tables (glibc's among them) have it.
    if (codePage == 10000)
        table[0xC6] = 0x2206;
    return &table;
}

} // namespace

bool codePageToUtf16(int codePage, std::string_view in, std::u16string& out)
{
    if (const std::array<char16_t, 256>* table = singleByteTable(codePage)) {
        out.clear();
        out.reserve(in.size());
        for (unsigned char c : in) {
            const char16_t u = (*table)[c];
            if (u == kUndefined) {
                out.clear();
                return false;
            }
            out.push_back(u);
        }
        return true;
    }
    const char* name = nullptr;
    switch (codePage) {
    case 932: name = "CP932"; break;
    case 936: name = "CP936"; break;
    case 949: name = "CP949"; break;
    case 950: name = "CP950"; break;
    case 1361: name = "JOHAB"; break;
    default: out.clear(); return false;
    }
    return toUtf16(in, out, name, Unconvertible::Fail, nullptr);
}

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string out;
    (void)utf8ToUtf16(utf8, out, Unconvertible::Replace); // replaces what it cannot convert
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    (void)utf16ToUtf8(text, out, Unconvertible::Replace); // replaces what it cannot convert
    return out;
}

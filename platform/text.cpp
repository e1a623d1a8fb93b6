// Conversion runs through glibc iconv, one unit at a time on failure so that
// Replace mode can substitute exactly the offending character.
#include "platform/text.h"

#include <cerrno>
#include <iconv.h>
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

bool codePageToUtf16(int codePage, std::string_view in, std::u16string& out)
{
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

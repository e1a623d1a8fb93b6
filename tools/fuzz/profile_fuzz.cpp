// The INI reader and writer on arbitrary file contents: nothing may crash,
// a write must read back as written, and a write must leave
// the value of a key in another section as it was.
#include "platform/profile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/tm_fuzz_profile_" + std::to_string(::getpid()) + ".ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    ProfileStore store(path);
    std::u16string other = store.getString(u"Other", u"k", u"<none>");
    store.getInt(u"S", u"k", 7);
    store.getString(u"", u"");
    if (store.writeString(u"S", u"k", u"written value")) {
        if (store.getString(u"S", u"k") != u"written value")
            __builtin_trap();
        if (store.getString(u"Other", u"k", u"<none>") != other)
            __builtin_trap();
    }
    store.deleteKey(u"S", u"k");
    store.deleteSection(u"Other");
    ::unlink(path.c_str());
    return 0;
}

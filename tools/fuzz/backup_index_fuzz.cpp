// Fuzzes the reader of the backup index: the input is the whole index file.
// An index that reads is written again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "document/work_backup.h"

namespace {

const std::filesystem::path& file()
{
    static const std::filesystem::path path = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "tmfuzzXXXXXX").string();
        if (!::mkdtemp(templ.data()))
            std::abort();
        return std::filesystem::path(templ) / "Backup.dat";
    }();
    return path;
}

void put(const uint8_t* data, size_t size)
{
    std::ofstream(file(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    put(data, size);
    BackupIndex index;
    if (!index.Read(file()))
        return 0;
    const std::vector<uint8_t> bytes = index.Bytes();
    put(bytes.data(), bytes.size());
    BackupIndex again;
    if (!again.Read(file()) || again.Bytes() != bytes)
        std::abort();
    return 0;
}

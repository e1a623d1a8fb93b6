#include "platform/bytestream.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "field helpers copy bytes as they lie; a big-endian port needs swaps here");

FileStream::~FileStream()
{
    close();
}

bool FileStream::open(const std::filesystem::path& path, Mode mode)
{
    close();
    const char* how = mode == Mode::Read ? "rb" : mode == Mode::Write ? "wb" : "r+b";
    file_ = std::fopen(path.c_str(), how);
    return file_ != nullptr;
}

void FileStream::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

bool FileStream::commit()
{
    if (!file_)
        return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    return ok;
}

size_t FileStream::read(void* buffer, size_t bytes)
{
    return file_ ? std::fread(buffer, 1, bytes, file_) : 0;
}

bool FileStream::write(const void* buffer, size_t bytes)
{
    return file_ && std::fwrite(buffer, 1, bytes, file_) == bytes;
}

bool FileStream::seek(int64_t offset)
{
    return file_ && offset >= 0 && fseeko(file_, offset, SEEK_SET) == 0;
}

int64_t FileStream::tell() const
{
    return file_ ? ftello(file_) : -1;
}

int64_t FileStream::size() const
{
    if (!file_)
        return -1;
    off_t here = ftello(file_);
    if (fseeko(file_, 0, SEEK_END) != 0)
        return -1;
    off_t end = ftello(file_);
    fseeko(file_, here, SEEK_SET);
    return end;
}

size_t MemoryStream::read(void* buffer, size_t bytes)
{
    size_t n = pos_ < data_.size() ? std::min(bytes, data_.size() - pos_) : 0;
    if (n)
        std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

bool MemoryStream::write(const void* buffer, size_t bytes)
{
    if (pos_ + bytes > data_.size())
        data_.resize(pos_ + bytes);
    if (bytes)
        std::memcpy(data_.data() + pos_, buffer, bytes);
    pos_ += bytes;
    return true;
}

bool MemoryStream::seek(int64_t offset)
{
    if (offset < 0 || static_cast<uint64_t>(offset) > data_.size())
        return false;
    pos_ = static_cast<size_t>(offset);
    return true;
}

void Archive::write(const void* buffer, size_t bytes)
{
    if (!stream_.write(buffer, bytes))
        throw ArchiveException(ArchiveException::Cause::WriteFailed, "archive write failed");
}

void Archive::read(void* buffer, size_t bytes)
{
    if (stream_.read(buffer, bytes) != bytes)
        throw ArchiveException(ArchiveException::Cause::EndOfFile, "archive ended early");
}

void Archive::writeCount(uint64_t count)
{
    if (count < 0xFFFF) {
        uint16_t c = static_cast<uint16_t>(count);
        write(&c, 2);
        return;
    }
    uint16_t escape16 = 0xFFFF;
    write(&escape16, 2);
    if (count < 0xFFFFFFFFu) {
        uint32_t c = static_cast<uint32_t>(count);
        write(&c, 4);
        return;
    }
    uint32_t escape32 = 0xFFFFFFFFu;
    write(&escape32, 4);
    write(&count, 8);
}

uint64_t Archive::readCount()
{
    uint16_t c16;
    read(&c16, 2);
    if (c16 != 0xFFFF)
        return c16;
    uint32_t c32;
    read(&c32, 4);
    if (c32 != 0xFFFFFFFFu)
        return c32;
    uint64_t c64;
    read(&c64, 8);
    return c64;
}

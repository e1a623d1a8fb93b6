// Byte streams over files and memory, little-endian field access, and the
// archive used for serialising growable arrays.
//
// A stream reports how many bytes a read delivered; the field helpers turn a
// short read or a failed write into `false`, never a silent success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to `bytes`; returns how many arrived (fewer only at the end or on error).
    [[nodiscard]] virtual size_t read(void* buffer, size_t bytes) = 0;
    // Writes all of `bytes`; false when any could not be written.
    [[nodiscard]] virtual bool write(const void* buffer, size_t bytes) = 0;
    [[nodiscard]] virtual bool seek(int64_t offset) = 0;
    virtual int64_t tell() const = 0;
    virtual int64_t size() const = 0;
    int64_t remaining() const { return size() - tell(); }

    // All of `bytes`, from the window when it holds them; false on a short
    // read, with `buffer` then undefined.
    [[nodiscard]] bool readAll(void* buffer, size_t bytes)
    {
        if (bytes != 0 && bytes <= static_cast<size_t>(getEnd_ - getNext_)) {
            std::memcpy(buffer, getNext_, bytes);
            getNext_ += bytes;
            return true;
        }
        return read(buffer, bytes) == bytes;
    }
    [[nodiscard]] bool writeAll(const void* buffer, size_t bytes)
    {
        if (bytes != 0 && bytes <= static_cast<size_t>(putEnd_ - putNext_)) {
            std::memcpy(putNext_, buffer, bytes);
            putNext_ += bytes;
            return true;
        }
        return write(buffer, bytes);
    }

protected:
    // A stream that holds its bytes in a buffer lends the field helpers a
    // window of it, [getNext_, getEnd_) to read and [putNext_, putEnd_) to
    // fill, so that a field is a copy rather than a call: a vector section
    // is some fifteen million fields. The window's cursor is the stream's
    // position; a stream that lends one keeps read(), write(), seek(),
    // tell() and size() in step with it. Null: no window.
    const uint8_t* getNext_ = nullptr;
    const uint8_t* getEnd_ = nullptr;
    uint8_t* putNext_ = nullptr;
    uint8_t* putEnd_ = nullptr;
};

// A file opened for reading, writing (created or truncated) or both.
class FileStream : public ByteStream {
public:
    enum class Mode { Read, Write, ReadWrite };
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() override;

    [[nodiscard]] bool open(const std::filesystem::path& path, Mode mode);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Flushes and closes; false when buffered data could not be written.
    [[nodiscard]] bool commit();

    [[nodiscard]] size_t read(void* buffer, size_t bytes) override;
    [[nodiscard]] bool write(const void* buffer, size_t bytes) override;
    [[nodiscard]] bool seek(int64_t offset) override;
    int64_t tell() const override;
    int64_t size() const override;

private:
    FILE* file_ = nullptr;
};

// A stream over a growable byte vector; writes past the end extend it.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

    [[nodiscard]] size_t read(void* buffer, size_t bytes) override;
    [[nodiscard]] bool write(const void* buffer, size_t bytes) override;
    [[nodiscard]] bool seek(int64_t offset) override;
    int64_t tell() const override { return static_cast<int64_t>(pos_); }
    int64_t size() const override { return static_cast<int64_t>(data_.size()); }

    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>& data() { return data_; }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

// Little-endian fixed-size fields. Each returns false on a short read or a
// failed write; a failed read leaves `value` unchanged.
[[nodiscard]] inline bool readBytes(ByteStream& s, void* buffer, size_t bytes)
{
    return s.readAll(buffer, bytes);
}
[[nodiscard]] inline bool writeBytes(ByteStream& s, const void* buffer, size_t bytes)
{
    return s.writeAll(buffer, bytes);
}

namespace bytestream_detail {
template <typename T>
inline bool readField(ByteStream& s, T& value)
{
    T v;
    if (!s.readAll(&v, sizeof v))
        return false;
    value = v;
    return true;
}
template <typename T>
inline bool writeField(ByteStream& s, T value)
{
    return s.writeAll(&value, sizeof value);
}
} // namespace bytestream_detail

// Every named field is read and written by the two templates above.
#define TM_BYTESTREAM_FIELD(Name, Type)                                                            \
    [[nodiscard]] inline bool read##Name(ByteStream& s, Type& v)                                   \
    {                                                                                              \
        return bytestream_detail::readField(s, v);                                                 \
    }                                                                                              \
    [[nodiscard]] inline bool write##Name(ByteStream& s, Type v)                                   \
    {                                                                                              \
        return bytestream_detail::writeField(s, v);                                                \
    }

TM_BYTESTREAM_FIELD(U8, uint8_t)
TM_BYTESTREAM_FIELD(U16, uint16_t)
TM_BYTESTREAM_FIELD(I16, int16_t)
TM_BYTESTREAM_FIELD(U32, uint32_t)
TM_BYTESTREAM_FIELD(I32, int32_t)
TM_BYTESTREAM_FIELD(U64, uint64_t)
TM_BYTESTREAM_FIELD(I64, int64_t)
TM_BYTESTREAM_FIELD(F32, float)
TM_BYTESTREAM_FIELD(F64, double)
#undef TM_BYTESTREAM_FIELD

// Raised by Archive when a read ends early or a write fails.
class ArchiveException : public std::runtime_error {
public:
    enum class Cause { EndOfFile, WriteFailed, BadCount };
    ArchiveException(Cause cause, const char* what) : std::runtime_error(what), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

// Serialisation stream with a loading flag. Counts use the compact
// encoding: a u16 below 0xFFFF; else 0xFFFF and a u32 below 0xFFFFFFFF;
// else 0xFFFF, 0xFFFFFFFF and a u64.
class Archive {
public:
    enum class Mode { Load, Store };
    Archive(ByteStream& stream, Mode mode) : stream_(stream), mode_(mode) {}

    bool isLoading() const { return mode_ == Mode::Load; }
    bool isStoring() const { return mode_ == Mode::Store; }
    ByteStream& stream() { return stream_; }

    void writeCount(uint64_t count);
    uint64_t readCount();
    void write(const void* buffer, size_t bytes);
    void read(void* buffer, size_t bytes);

private:
    ByteStream& stream_;
    Mode mode_;
};

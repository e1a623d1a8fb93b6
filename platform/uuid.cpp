#include "platform/uuid.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/random.h>

bool Guid::isNull() const
{
    for (uint8_t b : bytes)
        if (b)
            return false;
    return true;
}

namespace {

// Ids are drawn from a pool refilled a page at a time: reading a large
// drawing gives every entity a fresh id, and one system call per id would
// dominate the read.
struct RandomPool {
    uint8_t bytes[4096];
    size_t next = sizeof bytes;

    void take(uint8_t* out, size_t count)
    {
        if (next + count > sizeof bytes)
            refill();
        std::memcpy(out, bytes + next, count);
        next += count;
    }

    void refill()
    {
        size_t got = 0;
        while (got < sizeof bytes) {
            ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got < sizeof bytes) {
            std::random_device source;
            for (size_t i = got; i < sizeof bytes; ++i)
                bytes[i] = static_cast<uint8_t>(source());
        }
        next = 0;
    }
};

thread_local RandomPool pool;

} // namespace

Guid newGuid()
{
    Guid id;
    pool.take(id.bytes, sizeof id.bytes);
    // Version 4 in the high nibble of the third field (little-endian, so
    // byte 7), variant 10 in the top bits of byte 8.
    id.bytes[7] = static_cast<uint8_t>((id.bytes[7] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::string toString(const Guid& id)
{
    const uint8_t* b = id.bytes;
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

#include "platform/uuid.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <sys/random.h>

bool Guid::isNull() const
{
    for (uint8_t b : bytes)
        if (b)
            return false;
    return true;
}

Guid newGuid()
{
    Guid id;
    size_t got = 0;
    while (got < sizeof id.bytes) {
        ssize_t n = ::getrandom(id.bytes + got, sizeof id.bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof id.bytes) {
        std::random_device source;
        for (size_t i = got; i < sizeof id.bytes; ++i)
            id.bytes[i] = static_cast<uint8_t>(source());
    }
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

#include "platform/uuid.h"

#include <bit>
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

// Ids are drawn from a generator of the thread (xoshiro256**), seeded once
// from the kernel: reading a large drawing gives every entity a fresh id,
// and the kernel's own generator costs a ChaCha block for every four ids,
// a tenth of the read. Ids need to differ, not to be unguessable: two ids
// of 122 random bits from a state of 256 bits do not meet.
class IdGenerator {
public:
    IdGenerator()
    {
        size_t got = 0;
        auto* bytes = reinterpret_cast<uint8_t*>(state_);
        while (got < sizeof state_) {
            ssize_t n = ::getrandom(bytes + got, sizeof state_ - got, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got < sizeof state_) {
            std::random_device source;
            for (size_t i = got; i < sizeof state_; ++i)
                bytes[i] = static_cast<uint8_t>(source());
        }
        if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0)
            state_[0] = 1; // the one state the generator cannot leave
    }

    uint64_t next()
    {
        const uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = std::rotl(state_[3], 45);
        return result;
    }

private:
    uint64_t state_[4] = {};
};

thread_local IdGenerator generator;

} // namespace

Guid newGuid()
{
    Guid id;
    const uint64_t halves[2] = {generator.next(), generator.next()};
    std::memcpy(id.bytes, halves, sizeof id.bytes);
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

#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// {8-4-4-4-12 upper-case hex digits} with version 4 and variant 8, 9, A or B.
bool hasVersion4Form(const std::string& s)
{
    const char* shape = "{########-####-4###-v###-############}";
    if (s.size() != 38)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool hex = (s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F');
        switch (shape[i]) {
        case '#':
            if (!hex)
                return false;
            break;
        case 'v':
            if (s[i] != '8' && s[i] != '9' && s[i] != 'A' && s[i] != 'B')
                return false;
            break;
        default:
            if (s[i] != shape[i])
                return false;
        }
    }
    return true;
}

TEST(Guid, NullEqualityAndOrder)
{
    Guid a, b;
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a, b);
    b.bytes[15] = 1;
    EXPECT_FALSE(b.isNull());
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);
}

// Ids that differ in one byte only, at each place, and in one bit of it:
// equal exactly when every byte is, as a byte-by-byte comparison finds.
TEST(Guid, EqualityComparesEveryByte)
{
    const auto byteWise = [](const Guid& x, const Guid& y) {
        for (int i = 0; i < 16; ++i)
            if (x.bytes[i] != y.bytes[i])
                return false;
        return true;
    };
    const Guid base = newGuid();
    for (int i = 0; i < 16; ++i)
        for (int bit = 0; bit < 8; ++bit) {
            Guid other = base;
            other.bytes[i] = static_cast<uint8_t>(other.bytes[i] ^ (1u << bit));
            EXPECT_FALSE(base == other) << "byte " << i << " bit " << bit;
            EXPECT_EQ(base == other, byteWise(base, other));
            other.bytes[i] = base.bytes[i];
            EXPECT_TRUE(base == other) << "byte " << i;
        }
    const Guid a = newGuid(), b = newGuid();
    EXPECT_EQ(a == b, byteWise(a, b));
    EXPECT_TRUE(a == a);
}

TEST(Guid, StringFormReadsTheFirstFieldsLittleEndian)
{
    // The well-known example id, laid out as the record lies in memory.
    Guid id{{0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10, 0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06,
             0x62, 0xDA}};
    EXPECT_EQ(toString(id), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(toString(Guid{}), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, FreshIdsAreRandomVersion4AndDistinct)
{
    ASSERT_FALSE(hasVersion4Form(toString(Guid{}))); // the checker itself rejects
    std::set<Guid> seen;
    int bitCounts[128] = {};
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        Guid id = newGuid();
        EXPECT_FALSE(id.isNull());
        EXPECT_TRUE(hasVersion4Form(toString(id))) << toString(id);
        EXPECT_TRUE(seen.insert(id).second);
        for (int bit = 0; bit < 128; ++bit)
            bitCounts[bit] += id.bytes[bit / 8] >> (bit % 8) & 1;
    }
    // Every bit outside the six fixed ones varies (a broken source repeating
    // bytes or leaving zeros would show here); the probability of a bit
    // being constant over 2000 random draws is nil.
    for (int bit = 0; bit < 128; ++bit) {
        bool fixed = (bit >= 60 && bit < 64) || bit == 70 || bit == 71;
        if (!fixed) {
            EXPECT_GT(bitCounts[bit], n / 4) << bit;
            EXPECT_LT(bitCounts[bit], 3 * n / 4) << bit;
        }
    }
}

// Each thread draws from a generator of its own: seeded alike, two threads
// would hand out the same ids.
TEST(Guid, ThreadsDrawDifferentIds)
{
    std::vector<Guid> first(64), second(64);
    std::thread a([&] {
        for (Guid& id : first)
            id = newGuid();
    });
    std::thread b([&] {
        for (Guid& id : second)
            id = newGuid();
    });
    a.join();
    b.join();
    std::set<Guid> seen(first.begin(), first.end());
    seen.insert(second.begin(), second.end());
    seen.insert(newGuid());
    EXPECT_EQ(seen.size(), 129u);
}

} // namespace

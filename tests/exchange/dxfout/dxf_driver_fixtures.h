// What the driver's tests share: a writer session whose file is read back
// as group-code pairs, hand-written expected pairs in a compact form, and
// the comparison of the two.
#pragma once

#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "exchange/dxfout/dxf_writer.h"

#include <sstream>
#include <string>
#include <vector>

// Expected pairs, one "code value" a line; the value runs to the end of
// the line and may be empty. "*" as a value matches any handle.
inline std::vector<DxfPair> Pairs(const std::string& compact)
{
    std::vector<DxfPair> out;
    std::istringstream in(compact);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        const size_t space = line.find(' ', start);
        const int code = std::stoi(line.substr(start, space - start));
        out.push_back({code, space == std::string::npos ? "" : line.substr(space + 1)});
    }
    return out;
}

// The pairs from the one that opens `what` (code 0 `open`, then code 2
// `name`) up to and including the next code 0 `close`.
inline std::vector<DxfPair> Span(const std::vector<DxfPair>& pairs, const std::string& open,
                                 const std::string& name, const std::string& close)
{
    for (size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i].code == 0 && pairs[i].value == open && pairs[i + 1].code == 2 &&
            pairs[i + 1].value == name)
            for (size_t j = i + 2; j < pairs.size(); ++j)
                if (pairs[j].code == 0 && pairs[j].value == close)
                    return {pairs.begin() + long(i), pairs.begin() + long(j) + 1};
    return {};
}

inline void ExpectSamePairs(const std::vector<DxfPair>& expected,
                            const std::vector<DxfPair>& actual, const std::string& what)
{
    EXPECT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        const bool any = expected[i].value == "*";
        if (expected[i].code != actual[i].code || (!any && expected[i].value != actual[i].value)) {
            ADD_FAILURE() << what << " pair " << i << ": expected " << expected[i].code << " '"
                          << expected[i].value << "', got " << actual[i].code << " '"
                          << actual[i].value << "'";
            return;
        }
    }
}

// The database written to `file` and read back as pairs.
inline std::vector<DxfPair> WrittenPairs(const std::filesystem::path& file)
{
    std::vector<DxfPair> pairs;
    EXPECT_EQ(odWriteDxfFile(file.u16string(), u"", u"", 0, 3), 1);
    EXPECT_TRUE(ReadPairs(file, pairs));
    return pairs;
}

// The notice pop-up's size and place, worked out by hand for a 1920 × 1080
// desktop.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/jx_message_box.h"

namespace {

TEST(NoticeBox, TextSplitsAtLineFeeds)
{
    EXPECT_EQ(NoticeLines(u"one"), (std::vector<std::u16string_view>{u"one"}));
    EXPECT_EQ(NoticeLines(u"a\nbb\n"), (std::vector<std::u16string_view>{u"a", u"bb", u""}));
    EXPECT_EQ(NoticeLines(u""), (std::vector<std::u16string_view>{u""}));
}

TEST(NoticeBox, SizeFromTheLines)
{
    const struct {
        std::vector<DcSize> lines;
        bool icon;
        int32_t bw, bh;
        DcSize size;
    } cases[] = {
        // Two lines: the wider one, the heights summed; the icon adds 40.
        {{{50, 16}, {80, 16}}, true, 1, 1, {80 + 40 + 2 + 10, 32 + 2 + 10}},
        // One line is lower than the icon: 32 it is.
        {{{30, 16}}, true, 2, 3, {30 + 40 + 4 + 10, 32 + 6 + 10}},
        {{{30, 16}}, false, 2, 3, {30 + 4 + 10, 16 + 6 + 10}},
        {{{30, 16}, {20, 16}, {60, 16}}, true, 1, 1, {60 + 40 + 12, 48 + 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticeSize(c.lines, c.icon, c.bw, c.bh), c.size) << c.lines.size();
}

TEST(NoticeBox, OpensBesideTheAnchorWhereThereIsRoom)
{
    const DcRect desktop{0, 0, 1920, 1080};
    const DcSize size{100, 40};
    const struct {
        const char* what;
        DcRect anchor;
        std::optional<DcPoint> at;
    } cases[] = {
        {"near the bottom: above", {10, 1000, 110, 1020}, DcPoint{10, 960}},
        {"near the top: below", {10, 5, 110, 25}, DcPoint{10, 25}},
        {"middle, more room below", {200, 500, 300, 520}, DcPoint{200, 520}},
        {"near the right edge: right-aligned", {1850, 600, 1910, 620}, DcPoint{1810, 560}},
        {"tall anchor, more room above", {10, 50, 110, 1045}, DcPoint{10, 10}},
        {"equal room, no fit below: above", {10, 40, 110, 1040}, DcPoint{10, 0}},
        {"no fit either way", {10, 10, 110, 1070}, std::nullopt},
        {"empty anchor", {10, 500, 10, 520}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticePosition(c.anchor, size, desktop), c.at) << c.what;
    // Right-aligned but still past the left edge: centred instead.
    EXPECT_EQ(NoticePosition({30, 500, 60, 520}, size, {0, 0, 120, 1080}), std::nullopt);
}

} // namespace

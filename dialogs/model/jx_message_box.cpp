/*
 * Cuts a notice into lines, adds their measured sizes up to a box and finds that box a place
 * beside its anchor. The three steps share no state; each takes what the one before made possible.
 */
#include "dialogs/model/jx_message_box.h"

#include <algorithm>

std::vector<std::u16string_view> NoticeLines(std::u16string_view text)
{
    // The views point into the caller's text, which must outlive them. Empty text gives one empty
    // line, and "a\n" gives "a" and an empty one.
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

DcSize NoticeSize(std::span<const DcSize> lines, bool icon, int32_t borderWidth,
                  int32_t borderHeight)
{
    DcSize size;
    for (const DcSize& line : lines) {
        size.cx = std::max(size.cx, line.cx);
        size.cy += line.cy;
    }
    // The icon stands beside the text, so it adds to the width but only sets a least height.
    if (icon) {
        size.cx += kNoticeIconWidth;
        size.cy = std::max(size.cy, kNoticeIconHeight);
    }
    size.cx += 2 * borderWidth + 2 * kNoticeMargin;
    size.cy += 2 * borderHeight + 2 * kNoticeMargin;
    return size;
}

std::optional<DcPoint> NoticePosition(const DcRect& anchor, DcSize size, const DcRect& desktop)
{
    if (anchor.isEmpty())
        return std::nullopt;
    const int32_t w = size.cx, h = size.cy;
    const std::optional<int32_t> above =
        anchor.top - h >= 0 ? std::optional<int32_t>(anchor.top - h) : std::nullopt;
    const std::optional<int32_t> below =
        anchor.bottom + h < desktop.height() ? std::optional<int32_t>(anchor.bottom) : std::nullopt;
    // The roomier side is tried first and the other is the fallback; equal room prefers below. An
    // anchor from 500 to 520 on a desktop from 0 to 600 puts a box 100 high at y = 400.
    const bool moreRoomAbove = anchor.top - desktop.top > desktop.bottom - anchor.bottom;
    const std::optional<int32_t> y =
        moreRoomAbove ? (above ? above : below) : (below ? below : above);
    const int32_t x = anchor.left + w < desktop.width() ? anchor.left : anchor.right - w;
    if (!y || x < 0 || *y < 0)
        return std::nullopt;
    return DcPoint{x, *y};
}

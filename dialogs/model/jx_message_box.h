// The notice pop-up's arithmetic, without a window: how big the notice is
// and where it opens next to its anchor.
//
//   NoticeLines     the text split at line feeds
//   NoticeSize      the pop-up's size from its lines' extents
//   NoticePosition  the top-left corner next to the anchor, or none: then
//                   the notice is centred on the main window
//
// The notice lives kNoticeLifeMs unless a click closes it earlier.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dc.h"

inline constexpr int kNoticeLifeMs = 3000;
// The notice's background: red 127, green 127, blue 0.
inline constexpr uint32_t kNoticeColor = 0x00007F7F; // 0x00BBGGRR
// Space the icon takes left of the text, and its height.
inline constexpr int32_t kNoticeIconWidth = 40;
inline constexpr int32_t kNoticeIconHeight = 32;
// The margin around the icon and the text, each side.
inline constexpr int32_t kNoticeMargin = 5;

std::vector<std::u16string_view> NoticeLines(std::u16string_view text);

// `lines` are the extents of the lines in the notice's font; the borders
// are the system's window border width and height.
DcSize NoticeSize(std::span<const DcSize> lines, bool icon, int32_t borderWidth,
                  int32_t borderHeight);

// `size` is the notice's, `anchor` the anchor's screen rectangle and
// `desktop` the desktop's. The notice opens on the side of the anchor with
// more room, or on the other when it does not fit there, left-aligned with
// the anchor unless that runs past the desktop's right edge. None for an
// empty anchor or when no place is found.
std::optional<DcPoint> NoticePosition(const DcRect& anchor, DcSize size, const DcRect& desktop);

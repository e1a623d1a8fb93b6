// What the drawing operations share beyond the operation base.
//
//   GetPolylineCloseMode   the command bar's open/closed list (option 103)
//   kOpenClosedList, kFinishButton   the option controls of the point lists
#pragma once

#include <cstdint>

inline constexpr int32_t kOpenClosedList = 103;
inline constexpr int32_t kFinishButton = 112;

// The selection of the open/closed list: 0 open ("開"), 1 closed ("閉"),
// -1 when the command bar does not show the list. A shape is closed for
// every value but 0.
int32_t GetPolylineCloseMode();

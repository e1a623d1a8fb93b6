// Save and Save As: their command ids and the Save As filter the whole
// application remembers (fs_doc_save_as.cpp).
//
//   CMD_FILE_SAVE, CMD_FILE_SAVE_AS   the two commands the document routes
//   RememberedSaveAsFilter            the filter position last confirmed or
//                                     shown, 1 … 11; -1 before the first
#pragma once

#include <cstdint>

inline constexpr uint32_t CMD_FILE_SAVE = 57603;
inline constexpr uint32_t CMD_FILE_SAVE_AS = 57604;

// Lives for the process; tests set it back to -1.
int32_t& RememberedSaveAsFilter();

// Save and Save As: their command ids and the Save As filter the whole
// application remembers (fs_doc_save_as.cpp).
//
//   ID_FILE_SAVE, ID_FILE_SAVE_AS   the two commands the document routes
//   RememberedSaveAsFilter          the filter position last confirmed or
//                                   shown, 1 … 11; -1 before the first
#pragma once

#include <cstdint>

#include "resources/command_ids.h"

// Lives for the process; tests set it back to -1.
int32_t& RememberedSaveAsFilter();

// What the new-file and the resize dialogs share: the paper radio group
// and the refusal of a sheet larger than the program takes.
//
//   kPaperCaptions  the radio captions by paper index (12 the custom size)
//   PaperOffered    whether the radio of a paper index is enabled: the six
//                   papers larger than the largest sheet are not
//   RefuseSheet     the unsupported-sheet message; a field that loses the
//                   focus to the message box does not raise a second one
#pragma once

#include <cstdint>

#include "environment/paper_sizes.h"

inline constexpr const char16_t* kPaperCaptions[kPaperUser + 1] = {
    u"A5", u"A4", u"A3", u"A2", u"A1", u"A0",      u"B5",
    u"B4", u"B3", u"B2", u"B1", u"B0", u"任意(mm)"};

bool PaperOffered(int32_t index);
void RefuseSheet();

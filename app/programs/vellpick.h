// Vellpick, the PDF page chooser: `Vellpick PDF` lists the PDF's pages,
// with pictures pdftoppm makes (numbers alone when it cannot), and answers
// with the chosen page number as its exit code, 0 on Cancel or failure.
//
// An exit code names at most page 255, so only pages 1 to 255 are offered.
#pragma once

#include <string>
#include <vector>

#include "app/programs/page_picker.h"
#include "app/programs/poppler.h"

inline constexpr int kMaxOfferedPdfPage = 255;

// `args` without the program name; `*error` says why the answer is 0 when
// it is not a Cancel.
int RunVellpick(const std::vector<std::string>& args, const PopplerTools& tools,
                const PageChooser& choose, std::string* error);

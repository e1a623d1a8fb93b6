// TmTIFFMGR, the TIFF page manager:
//
//   0 T                  finish a raster file: T rewritten as a clean 1-bit
//                        G4 TIFF (every page, pixels and resolutions kept);
//                        exit code 1, or 0
//   1 TIFF OUT           the user picks a page of TIFF, written to OUT as a
//                        one-page 1-bit TIFF; exit code the page number
//                        (255 for a later page), 0 on Cancel or failure
//   2 EXISTING NEW       the first page of NEW replaces the page of EXISTING
//                        the user picks, or is appended after its last;
//                        every other page keeps its pixels and resolution;
//                        exit code 1, or 0 on Cancel or failure
//
// Every file written goes beside its target under a temporary name and
// replaces it when complete; a failure or Cancel leaves it as it was.
// Pictures for the choice are made by the raster file library, for the
// first kMaxThumbnailPages pages (numbers alone after them).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/programs/page_picker.h"

// Each picture decodes a whole page: beyond these the wait would tell.
inline constexpr int kMaxThumbnailPages = 64;

// `args` without the program name; `*error` says why the answer is 0 when
// it is not a Cancel.
int RunTiffManager(const std::vector<std::string>& args, const PageChooser& choose,
                   std::string* error);

int FinishRasterFile(const std::filesystem::path& tiff, std::string* error);
int ExtractChosenPage(const std::filesystem::path& tiff, const std::filesystem::path& out,
                      const PageChooser& choose, std::string* error);
int MergePage(const std::filesystem::path& existing, const std::filesystem::path& added,
              const PageChooser& choose, std::string* error);

// Whether a mode needs the user (and so a display).
bool TiffManagerModeAsksUser(const std::vector<std::string>& args);

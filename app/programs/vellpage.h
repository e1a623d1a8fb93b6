// Vellpage64, the PDF page converter. Its command lines:
//
//   PDF                          exit code: the page count (0: not a PDF
//                                pdfinfo can read)
//   PDF TIFF 0                   every page at kDefaultPdfResolution
//   PDF TIFF RES                 every page at RES dpi ("%f" or "%d"),
//                                rounded to a whole number
//   PDF TIFF RES PAGE 1          page PAGE alone
//   TIFF PDF                     every page of the TIFF into a PDF, each
//                                page exactly the size of its image at the
//                                image's resolution; exit code 1, or 0
//
// The conversions answer with the number of pages written (0: failure),
// so above 1 means several pages. A page beyond the largest sheet a
// drawing opens (364 x 515 mm) is refused before anything is rendered. Exit codes are 0..255: a larger count
// is reported as 255.
//
// PDF pages are rendered one by one by pdftoppm into a private folder,
// read back by the raster file library (which checks that each is a
// 1-bit picture of the size the page has at that resolution) and written
// as a 1-bit G4 TIFF at the resolution asked, beside the target under a
// temporary name that replaces the target when every page is in.
//
// One page converted alone (a PDF of one page, or PAGE) is split by the
// PDF's layers when it has any (qpdf lists them and writes copies with one
// layer shown): the drawing outside every layer, when there is any, and
// then each layer alone become the pages, and kPdfLayerFileName beside the
// target names them for the document (section LAYER: COUNT, LAYSWnnn,
// LAYCOMMnnn). Without qpdf, or when a layer cannot be shown alone, the
// page is converted whole. A layer file already beside the target, which
// would describe another PDF, is removed.
#pragma once

#include <string>
#include <vector>

#include "app/programs/poppler.h"

inline constexpr double kDefaultPdfResolution = 400;
inline constexpr double kMinPdfResolution = 10;
inline constexpr double kMaxPdfResolution = 2400;
inline constexpr char kPdfLayerFileName[] = "TmPDFLayerInfo.ini";

// `args` without the program name; `*error` says why an exit code is 0.
int RunVellpage(const std::vector<std::string>& args, const PopplerTools& tools,
                std::string* error);

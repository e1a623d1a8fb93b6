// Poppler's command-line tools, the PDF side of the auxiliary programs.
// They are started by argument vector (platform/process.h) with a time
// limit; their standard output and error go to files of a private folder.
//
//   PopplerTools        the programs to run (names found along PATH, or
//                       paths) and their time limits
//   ParsePdfInfo        the page count and page sizes of pdfinfo's report
//   QueryPdf            runs pdfinfo (with -f/-l for page sizes)
//   RenderPdfPage       runs pdftoppm -mono -tiff -cropbox: one page as a
//                       1-bit TIFF
//   RenderPdfThumbnails runs pdftoppm -png -scale-to: small page pictures
//
// Sizes are in points as the page is shown: its crop box, its rotation
// applied. Poppler's tools do not report a PDF's optional-content groups;
// qpdf does (app/programs/pdf_layers.h), and is named here with them.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct PopplerTools {
    std::string pdfinfo = "pdfinfo";
    std::string pdftoppm = "pdftoppm";
    std::string qpdf = "qpdf";
    std::chrono::milliseconds infoTimeout{std::chrono::minutes(1)};   // pdfinfo, thumbnails
    std::chrono::milliseconds renderTimeout{std::chrono::minutes(5)}; // per page
};

struct PdfPageSize {
    int page = 0;
    double width = 0; // points
    double height = 0;
};

struct PdfInfo {
    int pages = 0; // 0: no page count in the report
    std::vector<PdfPageSize> sizes;
};

PdfInfo ParsePdfInfo(std::string_view report);

// Pages `first` to `last` (from 1) get their sizes; first 0 asks for the
// count alone. False with `*error` set when pdfinfo cannot read the file.
[[nodiscard]] bool QueryPdf(const PopplerTools& tools, const std::filesystem::path& pdf, int first,
                            int last, PdfInfo* info, std::string* error);

// Renders `page` at `dpi` into `folder`; `*out` is the TIFF it wrote.
[[nodiscard]] bool RenderPdfPage(const PopplerTools& tools, const std::filesystem::path& pdf,
                                 int page, double dpi, const std::filesystem::path& folder,
                                 std::filesystem::path* out, std::string* error);

// Pages 1 to `last` as PNG pictures fitting `size` x `size` pixels in
// `folder`, by page number; the pages it could not make are missing.
std::map<int, std::filesystem::path> RenderPdfThumbnails(const PopplerTools& tools,
                                                         const std::filesystem::path& pdf, int last,
                                                         int size,
                                                         const std::filesystem::path& folder);

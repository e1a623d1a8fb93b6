// Preparing TIFF and PDF files for opening (fs_doc_open.cpp).
//
//   IsMultiPagePdf     the PDF page converter counts more than one page
#pragma once

#include <filesystem>

// 1 when the file exists, is no folder, and the PDF page converter counts
// more than one page in it.
[[nodiscard]] int IsMultiPagePdf(const std::filesystem::path& path);

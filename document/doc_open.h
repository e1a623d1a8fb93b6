// Preparing TIFF and PDF files for opening (fs_doc_open.cpp).
//
//   PrepareTiffOpen    decides how a TIFF is read: as it is, every page
//                      into layers, or one page the TIFF page manager
//                      extracts
//   ConvertPdfForOpen  the PDF page converter turns the PDF into a 1-bit
//                      TIFF (one page, or every page into layers)
//   IsTiffBlackIsZero  the first page's photometric says 0 is black
//   MakeTempTifName    a new ".TIF" name in the open's private folder
//   IsMultiPagePdf     the PDF page converter counts more than one page
//
// Everything an open writes lies in one PrivateTempFolder that the open
// holds until it ends: the extracted page, the converted TIFF and the PDF
// layer file beside it. Nothing of an earlier open can be read by a later
// one. The outside programs' output files are checked before use; each
// failure shows its message (a program that did not run shows none) and
// returns false with the path left as it was.
#pragma once

#include <cstdint>
#include <filesystem>

#include "environment/paper_sizes.h"

class CFsDoc;
class PrivateTempFolder;

// Messages of the open. A path with no file says so with the path in
// front (warning icon); a file that cannot be read says 50015.
inline constexpr char16_t kFileNotFound[] =
    u"\nこのファイルは見つかりません。\n\nパスとファイル名を確認してください。";
inline constexpr char16_t kOpenFailed[] = u"ファイルを読み込むことができません";
inline constexpr char16_t kInUse[] = u"は、他のシステムで使用中です。\n上書き禁止で開きますか？";
inline constexpr char16_t kMultiPageQuestion[] =
    u"指定されたファイルは複数のページを持っています。一括して読込みますか？\n\n\t[はい]"
    u"：一括読込\n\t[いいえ]：ページ指定読込";
inline constexpr char16_t kTooManyPagesQuestion[] =
    u"指定されたファイルのページ数は255ページを越えています。ページ指定読込しますか？\n\n\t[はい]"
    u"：ページ指定読込\n\t[いいえ]：キャンセル";
inline constexpr char16_t kNoRasterPage[] = u"未対応のラスタデータです。";
inline constexpr char16_t kRasterNotLoadable[] = u"未対応のラスタイメージです。";
inline constexpr char16_t kRasterNotBilevel[] = u"モノクロ2値のデータではありません。";
inline constexpr char16_t kInvalidPdf[] = u"PDFファイルが不正です。";
inline constexpr char16_t kPaperUnsupported[] = u"サポート外の用紙サイズです。";

// The PDF converter's layer file, written beside the TIFF it makes.
inline constexpr char kPdfLayerFileName[] = "TmPDFLayerInfo.ini";

// The highest resolution a drawing may have (that of a new drawing). A
// sheet beyond it or beyond the largest sheet (environment/paper_sizes.h)
// is refused with kPaperUnsupported before any layer image
// is made, so that a small file cannot claim a sheet that takes the
// machine.
inline constexpr double kMaxSheetDpi = 2000;

// Checks the TIFF at `path`; with several pages asks whether all of them
// become layers (`allPages`) or one is chosen, which then replaces `path`.
[[nodiscard]] bool PrepareTiffOpen(std::filesystem::path& path, bool& allPages,
                                   PrivateTempFolder& temp);

// The resolution a PDF page converts at for the file dialog's preview: a
// picture of some 200 pixels needs no more, and the sheet stays small.
inline constexpr double kPreviewPdfResolution = 50;

// Converts the PDF at `path` into a TIFF in `temp`, which then replaces
// `path`; `allPages` when that TIFF holds several pages for the layers.
// For a preview (docApp().firstPageOnly) the first page alone converts, at
// kPreviewPdfResolution, however many the PDF has. A
// resolution chosen above kMaxSheetDpi is refused before the converter
// runs, and the converter refuses a page beyond the largest sheet before
// rendering it.
[[nodiscard]] bool ConvertPdfForOpen(CFsDoc& doc, std::filesystem::path& path, bool& allPages,
                                     PrivateTempFolder& temp);

// 1 when the first image directory of the TIFF has PhotometricInterpretation
// 1. Opening needs no inversion of its own: the raster file library applies
// the photometric as it reads.
[[nodiscard]] int IsTiffBlackIsZero(const std::filesystem::path& path);

// A new empty file "TMP….TIF" in `temp`; empty when it cannot be made.
[[nodiscard]] std::filesystem::path MakeTempTifName(PrivateTempFolder& temp);

// 1 when the file exists, is no folder, and the PDF page converter counts
// more than one page in it.
[[nodiscard]] int IsMultiPagePdf(const std::filesystem::path& path);

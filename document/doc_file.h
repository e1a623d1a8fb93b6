// The document file in every version: the header (entities/tm_head.h),
// the layer names, the root entity group and the raster pages, chained as
// TIFF image directories so that any TIFF reader sees the pages.
//
//   CFsDoc::ReadDocumentFile    reads into a fresh document and takes it
//                               over only when everything was read
//   CFsDoc::WriteDocumentFile   writes a temporary file beside the target
//                               and puts it in place only when complete
//   CompletePairSwitch          finishes putting in place an oldest-form
//                               pair whose save was killed half way
//
// Saving never changes the drawing: pen sketches that an older stamp
// cannot keep are drawn into a copy of their layer's page, colour codes
// an older stamp cannot keep are written as 0 without touching the layers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

// Messages of the document file.
inline constexpr char16_t kCannotSave[] = u"ファイルを保存することができません";
inline constexpr char16_t kCannotReadDocument[] = u"RVD ファイルを読み込むことができません";
inline constexpr char16_t kCannotReadRaster[] = u"ラスタデータを読み込むことができません";
inline constexpr char16_t kCannotReadVectors[] = u"ベクタデータを読み込むことができません";
inline constexpr char16_t kCannotWriteRvr[] = u"ラスタ変換書き込み中にエラーが発生しました";
inline constexpr char16_t kReadOnlyTarget[] = u"ファイルは上書き禁止ファイルです";

// An existing file nobody may write (no owner write permission, which is
// what the read-only attribute becomes here): a save refuses to replace it
// with kReadOnlyTarget, although the folder would let a rename through.
[[nodiscard]] bool IsReadOnlyTarget(const std::filesystem::path& path);

// Layer names are at most this many UTF-16 units (code page 932 names at
// most twice as many bytes).
inline constexpr uint16_t kMaxLayerNameUnits = 41;

// The oldest form keeps its raster in a sibling file, and two renames
// cannot replace two files at once. Its save writes both files whole to
// temporary files, renames the raster's to "<raster>.TSQ", then the
// document's to "<document>.TSQ" (from here the save stands), then each
// onto its own name. A save killed before the second pending name exists
// leaves the old pair, and the raster's pending file is removed; one killed
// after it is completed by the next reading or save of the document. True
// when nothing is left to complete; false when a pending pair could not be
// put in place (the files on the disk may then not belong together).
[[nodiscard]] bool CompletePairSwitch(const std::filesystem::path& path);

// For tests: called at the steps of a save where a kill leaves the files
// in a state of their own ("written": the temporary files complete;
// "raster pending", "committed", "raster in place", "in place"). Null:
// nothing.
using DocumentSaveCheckpoint = void (*)(const char* step);
extern DocumentSaveCheckpoint documentSaveCheckpoint;

// For tests: wraps each temporary file the writer opens (the result is
// written to and closed; null fails the save). Null: no wrapping.
using DocumentFileWrapper = FILE* (*)(FILE* file);
extern DocumentFileWrapper documentFileWrapper;

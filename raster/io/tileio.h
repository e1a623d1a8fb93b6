// Picture import and export: whole tiled pictures to and from every raster
// file format that rio knows, one sline per row.
//
//   ImportTPicture              a file read into a new picture
//   ImportScaleTPicture         the same, rescaled on the way to target DPIs
//   ImportRotateTPicture        not available (rast error 10)
//   ExportTPicture              a picture written as a file
//   ExportTPictureWindow        a window of a picture written as a file
//   SetRastErrorFromRioStatus   the rast error of a rio status
//   SetTileioLogFolder          where export failures are logged
//
// The caller opens the FILE and closes it again; import reads from its
// current position, export writes at it. Each call wraps it in a rio stream
// and a transfer, and frees both before it returns, on every path.
//
// Rows pass as slines between the transfer's line buffer and the picture.
// Import ORs each row's runs into a band of 32 rows (one tile row, 4 bytes
// per column: less than one of the transfer's line buffers) and stores the
// band as a whole when the next tile row begins: all-white and all-black
// tiles become directory entries, only mixed tiles take memory. Export
// reads runs into the transfer's buffer. Scaling on import moves run
// positions by 1/32768 fixed-point factors and places rows with a DDA
// accumulator.
//
// Memory: the picture's size comes from the file's header, so what an
// import may take is bounded before it is taken (the TIFF reader also
// refuses a header claiming more rows than its data can hold). The
// directory grows as the tile rows are stored and is completed, white, at
// the end. The picture's memory - its pool blocks of tiles plus twice its
// whole directory and row table, which growth and completion may hold at
// once - and the band stay within TILEIO_IMPORT_MEMORY: before the
// directory is started and before each tile row is stored (counted by the
// mixed tiles it holds) the import checks that what it could need fits,
// and otherwise fails with rast error 1, having taken nothing more. The
// ceiling is sized for an A0 sheet (840 x 1188 mm) at 1200 dpi: 39,685 x
// 56,126 pixels, 1241 x 1754 = 2.18 million tiles, whose directory and row
// table take 17 MB and whose tiles, were every one of them neither white
// nor black, 292 MB in pool blocks (31 tiles of 128 bytes to a 4160-byte
// block): 327 MB with the directory counted twice (the band adds 160 kB).
// 512 MiB is 1.6 times that, which still holds the same worst case for the
// largest sheet the program lists, B0 (1028 x 1456 mm), at 1200 dpi (490
// MB); an A0 page at 400 dpi needs at most about 36 MB.
//
// Results: a picture or 1 on success; null or 0 with the rast last error
// otherwise. A file that breaks off or an import that is cancelled still
// returns the rows read so far (with the error set); only a lack of memory
// discards the picture. A failed export leaves the picture untouched and in
// the file what was written up to then.
//
// Export failures are logged as lines appended to "debug.out" in the folder
// the application names with SetTileioLogFolder (its settings folder). Until
// it names one, nothing is written anywhere.
#pragma once

#include "raster/io/rio.h"
#include "raster/picture/tpicture.h"

#include <cstdint>
#include <cstdio>

constexpr uint64_t TILEIO_IMPORT_MEMORY = uint64_t(512) << 20;

// The largest picture a scaled import makes, in pixels: the largest sheet
// the program takes (364 x 515 mm, each side with the half millimetre its
// rounding to whole millimetres allows) at its highest resolution (2000
// dpi), either way round. A scale's work grows with the picture it fills,
// and a file's resolutions are its own to claim: a page of a few bytes at
// resolutions far from the target's would otherwise become a picture of
// billions of pixels. The open refuses such a sheet anyway.
constexpr uint32_t TILEIO_SCALE_MAX_LONG_SIDE = 40590;  // 515.5 mm at 2000 dpi
constexpr uint32_t TILEIO_SCALE_MAX_SHORT_SIDE = 28700; // 364.5 mm at 2000 dpi

// Called after every row with (rows in all, rows done); 0 cancels.
using TileioProgress = int (*)(uint32_t total, uint32_t done);

// Format 0 detects the format; *formatRead gets the format read. The
// format-extension block of the file (malloc'ed, the caller frees it) goes
// to *extension; without an `extension` argument it is released here.
[[nodiscard]] TPicture* ImportTPicture(FILE* file, int32_t format, TileioProgress progress,
                                       int32_t* formatRead, uint8_t** extension,
                                       rioReadCallback driverCallback);

// As ImportTPicture, rescaled from the file's DPIs to the target DPIs (a
// file without DPIs is not rescaled); the picture records the target DPIs.
// A non-zero rotation request is refused with rast error 10, an enlarged
// picture beyond TILEIO_SCALE_MAX_LONG_SIDE x TILEIO_SCALE_MAX_SHORT_SIDE
// with rast error 9 before anything is made. `spare1` and `spare2` carry
// nothing (callers pass 0).
[[nodiscard]] TPicture* ImportScaleTPicture(FILE* file, int32_t format, TileioProgress progress,
                                            int32_t* formatRead, uint8_t** extension,
                                            int32_t rotation, double targetRowDPI,
                                            double targetColumnDPI, int32_t spare1, int32_t spare2,
                                            rioReadCallback driverCallback);

[[nodiscard]] TPicture* ImportRotateTPicture(const void* first, const void* second);

// `format` must be one that writes (1..35). The extension block stays the
// caller's; it must be one that rio's malloc made (a reader's block) or
// that the caller made with malloc, since its allocation bounds what the
// writer reads of it.
[[nodiscard]] int ExportTPicture(FILE* file, const TPicture* picture, int32_t format,
                                 uint8_t* extension, TileioProgress progress,
                                 rioWriteCallback driverCallback);

// Rows y0..y1 and columns x0..x1 (inclusive, inside the picture). In place,
// the file is (y1 + 1) x (x1 + 1) with the window where it lies and white
// around it; otherwise the file is the window alone.
[[nodiscard]] int ExportTPictureWindow(FILE* file, const TPicture* picture, int32_t format,
                                       uint8_t* extension, TileioProgress progress,
                                       rioWriteCallback driverCallback, uint32_t y0, uint32_t x0,
                                       uint32_t y1, uint32_t x1, int32_t inPlace);

// Reports the rast error of a rio status under `context`; 0 and -1 (the
// normal end of a picture) report nothing.
void SetRastErrorFromRioStatus(int32_t status, const char* context);

// Export failure lines go to <folder>/debug.out; null or "" writes nowhere.
void SetTileioLogFolder(const char* folder);

// Side-by-side benchmarks: one of our operations and a rival library doing
// the same work on the same input, timed in one benchmark so that the load
// of a shared machine weighs on both alike.
//
//   Memory          Cold: before every timed run the allocator gives its
//                   free pages back to the kernel (malloc_trim), so output
//                   memory is fresh and pays its first-touch page faults;
//                   Warm: freed memory stays with the allocator and the next
//                   run reuses it. main() turns off mmap for large blocks and
//                   automatic trimming, so that both modes hold for every
//                   allocation of either side.
//   Side            untimed set-up, timed run, untimed tear-down
//   compareSides    runs each side once untimed (calling the check the
//                   first time a row runs), then times the two in
//                   alternation (ours first on even iterations, the rival
//                   first on odd ones); reports ours_ms, rival_ms and
//                   ours/rival per iteration, and the iteration time is the
//                   sum of both. A side without a run is left out.
//   Page, page      the pages measured, made once per process
//   checkFailed     says why the two sides' results differ and exits
//   benchTempPath   a file in the process's private temporary folder,
//                   removed with the folder at exit
//   externalTiff    the 1-bit TIFF named by --tiff= or TM_BENCH_TIFF, or ""
//   readTiff        the first page of a 1-bit TIFF read with libtiff, black
//                   = 1 whatever its photometric
//   registerBenchmarks   a function that registers benchmarks once the
//                   command line has been read
#pragma once

#include "raster/picture/tpicture.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <functional>
#include <string>
#include <vector>

enum class Memory { Cold, Warm };

struct Side {
    std::function<void()> setUp;
    std::function<void()> run;
    std::function<void()> tearDown;
};

void compareSides(benchmark::State& state, Memory memory, const Side& ours, const Side& rival,
                  const std::function<void()>& check);

// Registers one benchmark per memory mode, named "<name>/cold" and
// "<name>/warm".
void registerBothModes(const std::string& name,
                       const std::function<void(benchmark::State&, Memory)>& body);
// One benchmark, warm only: rows whose outputs are the caller's buffers on
// both sides, and rows of ours alone.
void registerOnce(const std::string& name, const std::function<void(benchmark::State&)>& body);

enum class Content { Dense, Sparse, Noisy, Empty, Scan };
enum class Sheet { A4, A2, A0 };

struct Page {
    std::string name; // "A0-dense", "scan"
    PIX* pix;
    TPicture* picture;
};

// Variant 1 is the second operand of two-picture operations: another drawing
// of the same kind, or the scan moved by (37, 23). The scan has its own size
// whatever the sheet.
const Page& page(Content content, Sheet sheet, int variant = 0);
std::string pageName(Content content, Sheet sheet);
// Dense, sparse and noisy, and the scan when one is named.
std::vector<Content> measuredContents();

[[noreturn]] void checkFailed(const std::string& what);
// Fails unless `ours` holds exactly `theirs` placed at (dx, dy) and white
// everywhere else.
void expectPlaced(const TPicture* ours, PIX* theirs, int dx, int dy, const std::string& what);

std::string benchTempPath(const std::string& name);
const std::string& externalTiff();
PIX* readTiff(const std::string& path);

void registerBenchmarks(void (*registrar)());

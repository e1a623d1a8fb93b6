// Imaging control stand-ins (see imaging_control.h).
//
// SetWorkTiffResolution reads the scratch TIFF with the raster file library
// and writes it again, row for row, at the new resolution into a temporary
// file beside it (mkstemp), which then replaces it: the page's pixels and
// names are kept, and a failure leaves the old file untouched.
#include "raster/io/app_writers/imaging_control.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raster/io/rio.h"
#include "raster/picture/toolbox_memory.h"

ImagingKitLibraries imagingKitLibraries;
std::filesystem::path eraserScratchTiffPath;

void LoadImagingKitLibraries() {
    imagingKitLibraries = ImagingKitLibraries{};
}

namespace {

// Copies every row of `in` into a new TIFF on `outFile`; true when all
// went through.
bool rewrite(FILE* inFile, FILE* outFile, double xDpi, double yDpi) {
    rioStream* in = rioOpenStream(inFile, "rb");
    rioStream* out = rioOpenStream(outFile, "wb");
    bool ok = in && out;
    int status = 0;
    RCB* reader = ok ? rioOpenRasterRead(in, 0, &status, nullptr) : nullptr;
    ok = reader && rioGetFormat(reader) == 10;
    RCB* writer = ok ? rioOpenRasterWrite(out, rioGetColumns(reader), rioGetRows(reader), 15, &status, nullptr)
                     : nullptr;
    ok = ok && writer;
    if (ok) {
        rioSetColumnDPI(writer, xDpi);
        rioSetRowDPI(writer, yDpi);
        rioSetExtension(writer, rioGetExtension(reader));
        rioSetExtensionSize(writer, rioGetExtensionSize(reader));
        while (int32_t* row = rioReadRasterSline(reader)) {
            int32_t* to = rioGetSline(writer);
            size_t n = 0;
            while (row[n] != -1) n += 2;
            memcpy(to, row, (n + 2) * sizeof(int32_t));
            if (rioWriteRasterSline(writer) != 0) break;
            rioNextSline(reader);
            rioNextSline(writer);
        }
        ok = rioGetStatus(reader) == RIO_EOP && rioGetStatus(writer) == 0;
    }
    uint8_t* extension = reader ? rioGetExtension(reader) : nullptr;
    if (writer && rioCloseRaster(writer) != 0) ok = false;
    if (reader) rioCloseRaster(reader);
    free(extension);
    if (out && !rioCloseStream(out)) ok = false;
    if (in) rioCloseStream(in);
    return ok;
}

}  // namespace

int SetWorkTiffResolution(double xDpi, double yDpi) {
    const std::filesystem::path& path = eraserScratchTiffPath;
    if (path.empty()) return 0;
    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return 0;
    std::string pattern = (path.parent_path() / "_E_R_S.XXXXXX").string();
    int fd = mkstemp(pattern.data());
    FILE* out = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (!out) {
        if (fd >= 0) close(fd);
        fclose(in);
        return 0;
    }
    ToolboxHeapBegin();
    bool ok = rewrite(in, out, xDpi, yDpi);
    ToolboxHeapEnd();
    fclose(in);
    if (fclose(out) != 0) ok = false;
    std::error_code ec;
    if (ok) std::filesystem::rename(pattern, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(pattern, ec);
        return 0;
    }
    return 1;
}

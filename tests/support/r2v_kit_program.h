// The program's own path for the quality kit (r2v_kit.h): a kit page
// written as a Group 4 TIFF (libtiff, as a scanner's file), opened as
// File › Open does, and converted by the single vector output into a DXF
// file with the parameter file's defaults, in drawing or contour mode; a
// headless frame answers the dialogs. Also the PBM the potrace program
// reads.
//
//   WriteKitTiff   the bitmap as a Group 4 TIFF with its resolution
//   WriteKitPbm    the bitmap as a binary PBM
//   KitProgram     the headless program: Convert(tiff, dxf, contour), for
//                  pages beyond the program's sheet limit through the
//                  open's steps without its sheet check; KitPath which
//                  command converts
//
// The DXF output is in millimetres with y up from the sheet's lower left,
// the kit's own frame.
#pragma once

#include "cleantool/sc_deskew.h"
#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/dimensions/dim_kinds.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "exchange/continuous_output.h"
#include "exchange/single_output.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/io/rast_file.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/support/open_beyond_sheet.h"
#include "tests/support/r2v_kit.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

inline bool WriteKitTiff(const KitBitmap& bm, const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(bm.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(bm.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(bm.height));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(bm.dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(bm.dpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t((bm.width + 7) / 8));
    bool ok = true;
    for (int y = 0; y < bm.height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < bm.width; ++x)
            if (bm.At(x, y))
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// The skew the page cleaning measures on a TIFF file (radians, its own
// sign convention), read as the program reads a scan; false when the file
// cannot be read or no skew is measured.
inline bool MeasureKitSkew(const std::string& tif, double& angle)
{
    angle = 0;
    if (ToolboxHeapBegin() != 1)
        return false;
    std::FILE* f = std::fopen(tif.c_str(), "rb");
    TPicture* picture = f ? rastImportImage(f, 0, nullptr, nullptr, nullptr, nullptr) : nullptr;
    if (f)
        std::fclose(f);
    const int measured = picture ? scMeasureSkew(picture, &angle) : 0;
    if (picture)
        (void)rastFreeImage(picture);
    ToolboxHeapEnd();
    return measured != 0;
}

inline bool WriteKitPbm(const KitBitmap& bm, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P4\n%d %d\n", bm.width, bm.height);
    std::vector<uint8_t> row(size_t((bm.width + 7) / 8));
    bool ok = true;
    for (int y = 0; y < bm.height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < bm.width; ++x)
            if (bm.At(x, y))
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

// Which command converts the page: the single vector output from the
// raster, or select all and the vectorize command (図形) first.
enum class KitPath { single, area };

// The headless program for the life of the object: a frame and a dialog
// host that answer the single output's file dialog, the options of a
// fresh start in a private work folder.
class KitProgram {
public:
    KitProgram()
        : work_(std::filesystem::temp_directory_path() / ("r2v_kit_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(work_);
        (void)RegisterDimensionKinds(); // registered once; again is harmless
        Options().WorkFolder = work_;
        Options().ParamFileName = (work_ / "none.cnv").u16string(); // absent: the defaults
        previousFrame_ = installDocumentFrame(&frame_);
        previousHost_ = installDialogHost(&dialogs_);
        SetActiveDocumentLookup([]() -> DocumentServices* { return docApp().active; });
        docApp().silentOpen = true;
    }
    ~KitProgram()
    {
        SetActiveDocument(nullptr);
        (void)installDialogHost(previousHost_);
        (void)installDocumentFrame(previousFrame_);
        std::error_code ec;
        std::filesystem::remove_all(work_, ec);
    }
    KitProgram(const KitProgram&) = delete;
    KitProgram& operator=(const KitProgram&) = delete;

    // Opens the TIFF and writes the single vector output; an empty string
    // when the file was written, else what went wrong with the messages
    // the program showed. LeftOut() is then the count of entities the
    // output named as not written (its warning lists 20 and counts the
    // rest). `smoothing` (pixels, 1 to 10) replaces the options' contour
    // smoothing for this conversion; 0 keeps it. `beyondSheet` opens the
    // file without the open's sheet check (pages beyond 364 x 515 mm).
    // On the area path the output is asked for the vectors alone, so that
    // it does not convert again what the command left of the raster.
    std::string Convert(const std::string& tiff, const std::string& dxf, bool contour,
                        int smoothing = 0, bool beyondSheet = false, KitPath path = KitPath::single)
    {
        headlessUi().reset();
        leftOut_ = 0;
        Options().Convert.mode = contour ? 1 : 0;
        const int32_t optionSmoothing = Options().Convert.smooth;
        if (smoothing > 0)
            Options().Convert.smooth = smoothing;
        std::error_code ec;
        std::filesystem::remove(dxf, ec);
        auto doc = std::make_unique<CFsDoc>();
        std::string problem;
        if (beyondSheet ? !OpenBeyondSheet(*doc, tiff) : doc->OnOpenDocument(tiff) == 0) {
            problem = "not opened";
        } else {
            SetActiveDocument(doc.get());
            const bool area = path == KitPath::area;
            if (area) {
                doc->vectorMode = 0;
                doc->OnSelectAll();
                doc->OnModifyArea();
            }
            CnvSettings& record = CurrentCnvSettings();
            const int32_t vectorsOnly = record.VECTONLY;
            if (area)
                dialogs_.Queue(DialogKind::CnvSingle,
                               {{{"name", std::filesystem::path(dxf).u16string()},
                                 {"filter", 1.0},
                                 {"vectOnly", 1.0}},
                                kIdOk});
            else
                dialogs_.Queue(
                    DialogKind::CnvSingle,
                    {{{"name", std::filesystem::path(dxf).u16string()}, {"filter", 1.0}}, kIdOk});
            OnConvertSingle();
            record.VECTONLY = vectorsOnly;
            if (!std::filesystem::exists(dxf))
                problem = "nothing written";
            SetActiveDocument(nullptr);
            doc->OnCloseDocument();
        }
        for (const HeadlessUi::Message& m : headlessUi().messages()) {
            const std::string text = toUtf8(m.text);
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                const size_t colon = line.find(": ");
                if (colon != std::string::npos && colon > 0 &&
                    std::all_of(line.begin(), line.begin() + long(colon),
                                [](char c) { return c >= '0' && c <= '9'; }))
                    ++leftOut_;
                else if (line.rfind("ほか ", 0) == 0)
                    leftOut_ += std::atoi(line.c_str() + std::strlen("ほか "));
            }
            if (!problem.empty())
                problem += "; " + text;
        }
        Options().Convert.mode = 0;
        Options().Convert.smooth = optionSmoothing;
        return problem;
    }
    int LeftOut() const { return leftOut_; }

private:
    std::filesystem::path work_;
    HeadlessDocumentFrame frame_;
    ScriptedDialogHost dialogs_;
    DocumentFrame* previousFrame_ = nullptr;
    DialogHost* previousHost_ = nullptr;
    int leftOut_ = 0;
};

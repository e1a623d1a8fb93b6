// Helpers of the save tests: a small document with a headless frame and
// UI, a private temporary folder the test can look into, fake outside
// programs (shell scripts that record their command lines and do what the
// contract says, or fail, hang or write garbage), libtiff readers of every
// page and a small BMP reader.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <tiffio.h>
#include <vector>

#include "document/aux_programs.h"
#include "document/doc_save.h"
#include "environment/install_folder.h"
#include "platform/ui.h"
#include "tests/document/undo_support.h"

class SaveTest : public UndoTest {
protected:
    HeadlessUi ui;
    UiServices* previousUi = nullptr;
    std::filesystem::path tools; // the fake programs
    std::filesystem::path temp;  // the system temporary folder during the test
    std::string previousTmpdir;
    bool hadTmpdir = false;

    void SetUp() override
    {
        UndoTest::SetUp();
        previousUi = installUiServices(&ui);
        SetActiveDocument(doc.get());
        tools = dir / "tools";
        temp = dir / "tmp";
        std::filesystem::create_directories(tools);
        std::filesystem::create_directories(temp);
        if (const char* t = std::getenv("TMPDIR")) {
            hadTmpdir = true;
            previousTmpdir = t;
        }
        setenv("TMPDIR", temp.c_str(), 1);
        SetInstallFolder(tools);
        RememberedSaveAsFilter() = -1;
        docApp().plainSave = false;
        docApp().backupRunning = false;
        installFakeTiffManager();
        installFakePdfConverter(1);
    }
    void TearDown() override
    {
        SetInstallFolder({});
        (void)SetAuxProgramTimeouts(AuxTimeouts{});
        if (hadTmpdir)
            setenv("TMPDIR", previousTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        SetActiveDocument(nullptr);
        installUiServices(previousUi);
        UndoTest::TearDown();
    }

    std::filesystem::path logFile() const { return dir / "programs.log"; }

    // A program of the fake install folder: records "name args…" in the
    // log, then runs `body`.
    void writeProgram(const char* name, const std::string& body) const
    {
        const std::filesystem::path p = tools / name;
        std::ofstream(p) << "#!/bin/sh\necho \"" << name << " $*\" >> '" << logFile().string()
                         << "'\n"
                         << body;
        ::chmod(p.c_str(), 0755);
    }
    // Mode 0 leaves the file; mode 2 appends the pages of the new TIFF to
    // the existing one and answers 1.
    void installFakeTiffManager() const
    {
        writeProgram(kTiffManagerProgram,
                     "case \"$1\" in\n"
                     "2) tiffcp \"$2\" \"$3\" \"$2.m\" && mv \"$2.m\" \"$2\" && exit 1; exit 0;;\n"
                     "esac\nexit 0\n");
    }
    // A fake PDF is "%PDF-1.4\n" followed by a TIFF: counting answers
    // `pages`, PDF to TIFF takes the TIFF out, TIFF to PDF puts it in.
    void installFakePdfConverter(int pages) const
    {
        writeProgram(kPdfPageProgram,
                     "if [ $# -eq 1 ]; then exit " + std::to_string(pages) +
                         "; fi\n"
                         "if [ $# -eq 3 ]; then tail -c +10 \"$1\" > \"$2\"; exit 1; fi\n"
                         "{ printf '%%PDF-1.4\\n'; cat \"$1\"; } > \"$2\"; exit 1\n");
    }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(logFile());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Nothing left in the temporary folder or beside the targets.
    bool noLeftovers() const
    {
        if (!std::filesystem::is_empty(temp))
            return false;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("TSQ", 0) == 0)
                return false;
        return true;
    }

    static std::vector<uint8_t> bytesOf(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& data)
    {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
    }
    static std::vector<uint8_t> fakePdf(const std::vector<uint8_t>& tiff)
    {
        const std::string head = "%PDF-1.4\n";
        std::vector<uint8_t> pdf(head.begin(), head.end());
        pdf.insert(pdf.end(), tiff.begin(), tiff.end());
        return pdf;
    }
};

// Every page of a bilevel TIFF, read by libtiff (black = 1).
inline std::vector<BitModel> readPages(const std::filesystem::path& p)
{
    std::vector<BitModel> pages;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(p.c_str(), "r");
    if (!t)
        return pages;
    do {
        uint32_t w = 0, h = 0;
        uint16_t photometric = PHOTOMETRIC_MINISWHITE, bps = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        if (bps != 1)
            break;
        BitModel m(h, w);
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(t, row.data(), y, 0) != 1)
                break;
            for (uint32_t x = 0; x < w; ++x) {
                const bool bit = row[x / 8] & (0x80 >> (x % 8));
                m.at(x, y) = photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit;
            }
        }
        pages.push_back(m);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// Writes the models as the pages of one TIFF with libtiff.
inline void writePages(const std::filesystem::path& p, const std::vector<BitModel>& pages,
                       double dpi)
{
    TIFF* t = TIFFOpen(p.c_str(), "w");
    ASSERT_NE(t, nullptr);
    for (const BitModel& m : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, m.columns);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, m.rows);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, m.rows);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(dpi));
        std::vector<uint8_t> row((m.columns + 7) / 8);
        for (uint32_t y = 0; y < m.rows; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < m.columns; ++x)
                if (m.at(x, y))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
        }
        ASSERT_EQ(TIFFWriteDirectory(t), 1);
    }
    TIFFClose(t);
}

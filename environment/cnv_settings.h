// The conversion settings: the program-wide record of vector output and
// batch conversion, kept in conversion parameter files (*.cnv).
//
//   CnvSettings            the record; lengths in pixels at `dpi`
//   ConversionSettings     the one record of the running program
//   ReadCnvParamFile       every key of a file into the record
//   WriteCnvParamFile      every key of the record into a file
//   ClampCnvSettings       the values the vectorizer and the writer take
//   kBuiltInLineWidthsMm   the sixteen widths the output dialogs start from
//   ResetLineWidths        those widths in pixels at a resolution
//   CnvPixelsToUnit, CnvUnitToPixels   lengths for the dialogs (mm or inch)
//
// File form: a UTF-16 private-profile INI (sections CNVPARAM, CNVSINGLE and
// CNVMULTI), integers "%d", reals "%g", keys in the order of the record
// with LAYERWIDTHn and LAYERCOLn alternating. A file is outside input: what
// it holds is clamped on reading, so a hand-edited accuracy of 0, a split
// mode of 7 or a width table that falls back never reaches the vectorizer.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr std::array<double, 16> kBuiltInLineWidthsMm = {
    0.15, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 6.0, 7.0, 8.0};
// The largest length a conversion setting may hold, in pixels.
inline constexpr double kCnvMaxPixels = 1000000.0;
// Output types (OUTTYPE) and their file extensions.
inline constexpr int32_t kCnvOutputTypes = 6;
inline constexpr const char16_t* kCnvOutputExtensions[kCnvOutputTypes] = {
    u".dxf", u".dwg", u".dxf", u".dwg", u".cvg", u".txt"};

struct CnvSettings {
    // CNVPARAM
    int32_t SEPLAYER = 0;
    int32_t CNVTYPE = 0; // 0 one layer, 1 by layer name, 2 by element, 3 by line width
    int32_t ENABLELAYER = 0;
    int32_t CNVUNIT = 0; // 0 mm, 1 inch
    std::array<double, 16> LAYERWIDTH{};
    std::array<int32_t, 16> LAYERCOL{}; // 0-6: the first seven palette colours
    int32_t SEPARC = 0;
    int32_t SEPARROW = 0;
    int32_t POLYCUT = 0;
    int32_t POLYCUTNUM = 2;
    int32_t OUTRASTIMAGE = 0;
    int32_t OUTBLOCK = 0;
    int32_t DIMANALYZE = 0;
    // CNVSINGLE
    int32_t VECTONLY = 0;
    // CNVMULTI
    int32_t USEFILLTER = 0;
    double FILLTERHEIGHT = 0;
    double FILLTERWIDTH = 0;
    int32_t CNVMODE = 0;   // 0 drawing ("CAD"), 1 contour ("MAP")
    int32_t CNVSMOOTH = 5; // accuracy 1-9
    double MAXLINEWIDTH = 0;
    int32_t OUTTYPE = 0; // 0 A2K DXF, 1 A2K DWG, 2 R12J DXF, 3 R12J DWG, 4 CVG, 5 text

    // Not in the file: the current parameter file and the resolution the
    // pixel lengths are measured at.
    std::filesystem::path paramFile;
    double dpi = 200.0;

    CnvSettings();
    bool operator==(const CnvSettings&) const = default;
};

CnvSettings& ConversionSettings();

// False when the file cannot be opened for reading; the record is then
// unchanged. Absent keys keep their value or take the file's defaults;
// everything read is clamped.
[[nodiscard]] bool ReadCnvParamFile(const std::filesystem::path& path, CnvSettings& settings);
// False when a key could not be written.
[[nodiscard]] bool WriteCnvParamFile(const std::filesystem::path& path,
                                     const CnvSettings& settings);

// Split mode, modes and types into their ranges, accuracy 1-9, the vertex
// limit at least 2, lengths finite and within 0..10^6 pixels, widths
// positive and never smaller than the one before, colours 0-6.
void ClampCnvSettings(CnvSettings& settings);

void ResetLineWidths(CnvSettings& settings, double dpi);

// unit 0 mm, 1 inch; rounded through "%.6f".
double CnvPixelsToUnit(double pixels, int32_t unit, double dpi);
double CnvUnitToPixels(double value, int32_t unit, double dpi);

// The option record's groups in the option INI and the dimension INI.
//
//   ReadWindowPos / WriteWindowPos       "WindowPos" of section "Settings"
//   ReadLineTypes / WriteLineTypes       widths, width limits, pitches,
//   ImportLineTypes / ExportLineTypes      default type and width class
//   ReadPenSketch / WritePenSketch       the three pen tools
//   ReadHatch / WriteHatch               hatch spacings and angles
//   ReadConvText / WriteConvText         character recognition
//   ReadColors / WriteColors             colour indexes and switches
//   ReadGeneral / WriteGeneral           general options (WriteCloudSettings
//                                          writes the two cloud keys alone)
//   ReadConvert / WriteConvert           raster-to-vector conversion
//   ReadPointMode / WritePointMode       snapping switches and "LineDeg"
//   ReadTextStack / WriteTextStack       input history ("TextStack")
//   ReadDialogPos / WriteDialogPos       the shared dialog position
//   ReadUserFolder / WriteUserFolder     file dialog folder presets 1 … 5
//   ReadDimLineSettings / WriteDimLineSettings, Import…/Export…
//                                        dimension shape lines and font
//   ReadDimText / WriteDimText           "DimText" of the dimension INI
//   ReadDimComm / WriteDimComm           "DimComm", first part
//   ReadDimCommExt / WriteDimCommExt     "DimComm", second part
//   ReadDimDef / WriteDimDef             "DimDef"
//   WriteDimTextStack                    dimension text history
//
// The settings files are outside input: a value that is missing, not a
// number where one is wanted, out of its key's range or too long takes the
// key's default (for the line types, the value held before), so no reader
// ever stores a value the program cannot use. Unknown keys are never read.
// Writers write every key of their group in a fixed order, in the forms
// "%d", "%g" (radian angles "%.10f") and plain text, and return false when
// any write did not reach the file.
#pragma once

#include <string>
#include <vector>

#include "environment/ck_profile.h"
#include "environment/option_values.h"

inline constexpr const char16_t* kOptionSection = u"TessmarlineSettings";

// The line-type group as its dialog edits it (working copy).
struct LineTypeSettings {
    LineWidthTable widths;
    LineTypePitch pitches;
    int32_t lineType = 0;   // "LTypeDef", 0 … 4
    int32_t widthClass = 0; // "LWidthDef", 0 … 15

    static LineTypeSettings From(const OptionValues& o);
    void StoreTo(OptionValues& o) const;
};

class CkProfileTmOption : public CkProfile {
public:
    explicit CkProfileTmOption(std::filesystem::path iniPath)
        : CkProfile(std::move(iniPath), kOptionSection)
    {}

    // 1 and the placement only when all ten fields read.
    int ReadWindowPos(WindowPlacement& out) const;
    [[nodiscard]] bool WriteWindowPos(const WindowPlacement& p) const;

    void ReadLineTypes(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteLineTypes(const OptionValues& o = Options()) const;
    void ImportLineTypes(LineTypeSettings& working) const;
    [[nodiscard]] bool ExportLineTypes(const LineTypeSettings& working) const;

    void ReadPenSketch(OptionValues& o = Options()) const;
    [[nodiscard]] bool WritePenSketch(const OptionValues& o = Options()) const;
    void ReadHatch(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteHatch(const OptionValues& o = Options()) const;
    // The size defaults are 8 and 80 pixels at `dpi` (the active document's
    // resolution, else the "DPI" option; 0 picks so).
    void ReadConvText(OptionValues& o = Options(), double dpi = 0) const;
    [[nodiscard]] bool WriteConvText(const OptionValues& o = Options()) const;
    void ReadColors(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteColors(const OptionValues& o = Options()) const;
    void ReadGeneral(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteGeneral(const OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteCloudSettings(const OptionValues& o = Options()) const;
    void ReadConvert(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteConvert(const OptionValues& o = Options()) const;
    void ReadPointMode(OptionValues& o = Options()) const;
    [[nodiscard]] bool WritePointMode(const OptionValues& o = Options()) const;

    // Appends the non-empty items to `items`.
    void ReadTextStack(std::vector<std::u16string>& items) const;
    [[nodiscard]] bool WriteTextStack(const std::vector<std::u16string>& items) const;
    void ReadDimTextStack(std::vector<std::u16string>& items) const;
    [[nodiscard]] bool WriteDimTextStack(const std::vector<std::u16string>& items) const;

    // Always 1; 0, 0 when nothing is stored.
    int ReadDialogPos(int32_t& x, int32_t& y) const;
    [[nodiscard]] bool WriteDialogPos(int32_t x, int32_t y) const;

    // n = 1 … 5; false for other n.
    bool ReadUserFolder(int n, std::u16string& folder, std::u16string& label,
                        std::u16string& picture) const;
    [[nodiscard]] bool WriteUserFolder(int n, std::u16string_view folder, std::u16string_view label,
                                       std::u16string_view picture) const;

    void ReadDimLineSettings(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteDimLineSettings(const OptionValues& o = Options()) const;
    void ImportDimLineSettings(DimLineSettings& working) const;
    [[nodiscard]] bool ExportDimLineSettings(const DimLineSettings& working) const;

    // On the dimension INI (the object pointed at it with SetIniPath).
    void ReadDimText(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteDimText(const OptionValues& o = Options()) const;
    void ReadDimComm(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteDimComm(const OptionValues& o = Options()) const;
    void ReadDimCommExt(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteDimCommExt(const OptionValues& o = Options()) const;
    void ReadDimDef(OptionValues& o = Options()) const;
    [[nodiscard]] bool WriteDimDef(const OptionValues& o = Options()) const;
};

// Where a face name or scale text is entered: false, and nothing changed,
// when the value does not fit (31 UTF-16 units for a face; 254 bytes of
// code page 932 text, or not convertible, for the scale).
[[nodiscard]] bool SetDimFontFace(LogFont& font, std::u16string_view face);
[[nodiscard]] bool SetDimTextFontFace(DimTextSettings& text, std::u16string_view face);
[[nodiscard]] bool SetDimScaleText(DimCommSettings& comm, std::u16string_view text);
std::u16string DimScaleText(const DimCommSettings& comm);

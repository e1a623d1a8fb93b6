// The single-file output dialog ("単一ファイル出力"): the program's save
// dialog with the conversion settings of one output beside it.
//
// Filters: only what this program writes, A2K DXF, R12J DXF and the text
// list (`kCnvSingleFilters`); `OutputType` maps the chosen row to OUTTYPE.
// Fields beside the base dialog's: "split" (CNVTYPE 0-3), "vectOnly",
// "unit" (0 mm, 1 inch), "enableLayer", "outRastImage", "outBlock",
// "dimAnalyze", "polyCut", "polyCutNum" (2 … 2147483647, with "polyCut"),
// "paramFile" (shown only). Buttons "widths" (the line-width table, split
// mode 3), "load" and "save" (a parameter file); "split", "vectOnly",
// "outRastImage", "polyCut" and "filter" re-apply the enabling rules.
//
// OK writes the options into the program's record, what a filter cannot
// carry cleared: layer names only in DXF, raster companions not with the
// text list.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialogs/model/file_dialog_new.h"
#include "environment/cnv_settings.h"

inline constexpr char16_t kCnvSingleCaption[] = u"単一ファイル出力";
inline constexpr char16_t kCnvSingleFilters[] =
    u"A2K DXF ファイル(*.dxf)|*.dxf|R12J DXF ファイル(*.dxf)|*.dxf|TEXT ファイル (*.txt)|*.txt|";
// OUTTYPE of each row of kCnvSingleFilters.
inline constexpr std::array<int32_t, 3> kCnvSingleOutputTypes = {0, 2, 5};

class CDlgCnvSingle : public CKFileDialogNew {
public:
    static constexpr int32_t kMaxVertexCount = 2147483647;
    // save: a name to write; otherwise a file to read. None: cancelled.
    using ParamFileChooser = std::function<std::optional<std::filesystem::path>(
        bool save, const std::filesystem::path& current)>;

    // `settings` is the program's record: the dialog starts from it and OK
    // leaves its values there. `outType` picks the starting filter (its
    // row, or the first when not offered). The width table starts from the
    // built-in widths at `documentDpi`, the document's resolution, which
    // also becomes the conversion resolution; `defaultDpi` bounds the
    // widths of the table.
    CDlgCnvSingle(CnvSettings& settings, std::filesystem::path startName, int32_t outType,
                  double defaultDpi, double documentDpi, std::filesystem::path optionIni);
    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgCnvSingle>(*this);
    }

    int32_t split = 0;
    bool vectOnly = false;
    int32_t unit = 0;
    bool enableLayer = false;
    bool outRastImage = false;
    bool outBlock = false;
    bool dimAnalyze = false;
    bool polyCut = false;
    int32_t polyCutNum = 2;
    ParamFileChooser chooseParamFile;

    // OUTTYPE of the chosen filter.
    int32_t OutputType() const;
    std::u16string ParamFileName() const { return settings_->paramFile.u16string(); }
    // The program's record with the dialog's values, as OK writes it.
    CnvSettings Settings() const;

    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

private:
    void takeSettings(const CnvSettings& s);

    CnvSettings* settings_;
    double defaultDpi_;
    int32_t validPolyCutNum_ = 2; // the last vertex count that passed
};

// The continuous output dialog ("連続ファイル出力"): the input list, the
// output folder and the conversion settings of one run, and the button
// that runs it. The dialog has no OK: it stays open after a run and lists
// the outputs written, and ends through Cancel.
//
// Fields: "outType" (the offered output types, `kOfferedTypes`), "unit"
// (0 mm, 1 inch), "split" (CNVTYPE), "enableLayer", "outBlock",
// "dimAnalyze", "mode" (0 CAD, 1 MAP), "smooth" (1-9, MAP), "maxWidth"
// (MAP), "polyCut", "polyCutNum" (2-134217727), "filter", "filterWidth",
// "filterHeight" (with the filter), "outputFolder", "inputs" (the chosen
// row). Lengths are shown in the unit and lie between one pixel and 10^6
// pixels at the default resolution.
// Buttons: "add", "remove", "browse", "load", "save", "widths", "convert";
// "unit", "mode", "split" and "outType" re-apply the rules after a change.
//
// What needs the program's windows or the exchange folder comes in as
// hooks: the file and folder choosers and the run itself.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/model/jx_dialog.h"
#include "environment/cnv_settings.h"

class CDlgCnvMultiNew : public CjxDialog {
public:
    // The output types offered, by OUTTYPE, with their names: only what
    // this program writes.
    struct OfferedType {
        int32_t outType;
        const char16_t* name;
    };
    static constexpr std::array<OfferedType, 2> kOfferedTypes = {
        {{0, u"A2K DXF"}, {2, u"R12J DXF"}}};
    static constexpr int32_t kMaxVertexCount = 134217727;

    using InputsChooser = std::function<std::vector<std::u16string>()>;
    using FolderChooser = std::function<std::optional<std::u16string>(const std::u16string& start)>;
    // save: a name to write; otherwise a file to read.
    using ParamFileChooser = std::function<std::optional<std::filesystem::path>(
        bool save, const std::filesystem::path&)>;
    // Runs the conversion of the dialog's inputs with `settings`; answers
    // the outputs written.
    using Converter = std::function<std::vector<std::u16string>(
        const std::vector<std::u16string>& inputs, const std::u16string& folder,
        const CnvSettings& settings)>;

    // `settings` is the program's record: the dialog starts from it and a
    // run leaves its values there. `defaultDpi` is the conversion
    // resolution, `documentDpi` that of the active document (the width
    // table starts from the built-in widths at it).
    CDlgCnvMultiNew(CnvSettings& settings, double defaultDpi, double documentDpi);
    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgCnvMultiNew>(*this);
    }

    std::vector<std::u16string> inputs;
    int32_t selectedInput = -1;
    std::u16string outputFolder;
    std::vector<std::u16string> written; // sorted, as the list shows them

    int32_t outType = 0; // the row of kOfferedTypes
    int32_t unit = 0;
    int32_t split = 0;
    bool enableLayer = false;
    bool outBlock = false;
    bool dimAnalyze = false;
    int32_t mode = 0;
    int32_t smooth = 5;
    double maxWidth = 0;
    bool polyCut = false;
    int32_t polyCutNum = 2;
    bool filter = false;
    double filterWidth = 0;
    double filterHeight = 0;
    std::string focusField; // the field a refused save names
    std::u16string refusal; // and why: the range message the face shows

    InputsChooser chooseInputs;
    FolderChooser chooseFolder;
    ParamFileChooser chooseParamFile;
    Converter convert;

    const char16_t* UnitName() const { return unit == 1 ? u"inch" : u"mm"; }
    std::u16string ParamFileName() const { return settings_->paramFile.u16string(); }
    std::u16string InputCount() const;
    double MinLength() const;
    double MaxLength() const;
    // The program's record with the dialog's values (lengths in pixels).
    CnvSettings Settings() const;

    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

private:
    void takeSettings(const CnvSettings& s);

    CnvSettings* settings_;
    double defaultDpi_;
    int32_t shownUnit_ = 0; // the unit the lengths are in
};

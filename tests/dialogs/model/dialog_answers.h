// Scripted answers to the program's dialogs, built from the values a test
// wants back: each types those values into the dialog's fields and presses
// OK, as a user would.
//
//   NewFileAnswer … TextAnswer  one answer from the values
//   ValueAnswers                a scripted host answering by values
//   DialogHostScope             installs a host for the life of a scope
//   HandOverHost                a host that sets the model past its checks
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_img_layer_select.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/model/dlg_new_file.h"
#include "dialogs/model/dlg_resize_new.h"
#include "dialogs/model/file_dialog_new.h"

// The paper, then the fields it enables: the custom size with paper 12;
// then the resolution and the scale. The margins are the caller's.
inline ScriptedDialogHost::Answer NewFileAnswer(const NewFileSettings& s)
{
    ScriptedDialogHost::Answer a;
    a.fields = {{"paper", double(s.paperIndex)}, {"orientation", double(s.orientation)}};
    if (s.paperIndex == kPaperUser) {
        a.fields.emplace_back("width", s.customWidth);
        a.fields.emplace_back("height", s.customHeight);
    }
    a.fields.emplace_back("dpi", s.dpi);
    a.fields.emplace_back("scaleNumerator", double(s.scaleNumerator));
    a.fields.emplace_back("scaleDenominator", double(s.scaleDenominator));
    return a;
}

inline ScriptedDialogHost::Answer DpiAnswer(double dpi)
{
    return {{{"dpi", dpi}}, kIdOk};
}

// What a file dialog showed: the start name, the filter list and the
// filter chosen at the start.
struct FileDialogShown {
    bool open = false;
    std::filesystem::path startName;
    std::u16string filters;
    int32_t filterIndex = 0;
};

inline ScriptedDialogHost::Answer SaveAnswer(const std::filesystem::path& name, int32_t filter)
{
    return {{{"name", name.u16string()}, {"filter", double(filter)}}, kIdOk};
}

// The paper, then the fields it enables: the orientation with a paper of
// the table, the size with the custom one; then the resolution.
inline ScriptedDialogHost::Answer ResizeAnswer(const ResizeSettings& s)
{
    ScriptedDialogHost::Answer a;
    a.fields = {{"paper", double(s.paperIndex)}};
    if (s.paperIndex == kPaperUser) {
        a.fields.emplace_back("width", s.widthMm);
        a.fields.emplace_back("height", s.heightMm);
    } else {
        a.fields.emplace_back("orientation", double(s.orientation));
    }
    a.fields.emplace_back("resolution", s.dpi);
    return a;
}

// The check of each of the first `layers` layers as `choice` has it.
inline ScriptedDialogHost::Answer LayerChoiceAnswer(const std::array<int32_t, 255>& choice,
                                                    size_t layers)
{
    ScriptedDialogHost::Answer a;
    for (size_t i = 0; i < layers && i < choice.size(); ++i)
        a.fields.emplace_back("layer." + std::to_string(i), choice[i] != 0 ? 1.0 : 0.0);
    return a;
}

// What a test answers the text edit dialog with: the text (typed only
// when the box takes input), the fixed-size box and size (typed only with
// the box set), and a font chosen through the font button when `font` is
// set (its face, and its height when the font dialog shows the size).
struct TextEditValues {
    std::u16string text;
    bool fixedSize = false;
    double sizeMm = 0;
    std::optional<LogFont> font;
};
// What the text edit dialog showed.
struct TextEditShown {
    std::u16string text;
    LogFont font;
    bool textEnabled = true;
};

inline ScriptedDialogHost::Answer TextAnswer(const TextEditValues& v, bool textEnabled)
{
    ScriptedDialogHost::Answer a;
    if (textEnabled)
        a.fields.emplace_back("text", v.text);
    a.fields.emplace_back("fixedSize", v.fixedSize ? 1.0 : 0.0);
    a.presses.emplace_back("fixedSize");
    if (v.fixedSize) {
        a.fields.emplace_back("size", v.sizeMm);
        a.presses.emplace_back("size");
    }
    if (v.font)
        a.presses.emplace_back("font");
    return a;
}

inline ScriptedDialogHost::Answer FontAnswer(const LogFont& font, bool sizeShown)
{
    ScriptedDialogHost::Answer a;
    a.fields = {{"face", std::u16string(font.face())},
                {"bold", font.weight >= 700 ? 1.0 : 0.0},
                {"italic", font.italic ? 1.0 : 0.0}};
    if (sizeShown)
        a.fields.emplace_back("size", double(font.height < 0 ? -font.height : font.height));
    return a;
}

// A scripted host answered by values, as the tests of the commands that
// open the dialogs set them: each value is typed in when its dialog opens
// (none: Cancel), and what each dialog showed is kept.
class ValueAnswers : public ScriptedDialogHost {
public:
    std::optional<NewFileSettings> newFileAnswer;
    int newFileDialogs = 0;
    std::optional<ResizeSettings> resizeAnswer;
    std::optional<std::array<int32_t, 255>> layerChoiceAnswer;
    std::optional<TextEditValues> textAnswer;
    std::vector<TextEditShown> textDialogs; // as shown
    std::optional<double> dpiAnswer;
    int dpiDialogs = 0;
    // The path and filter chosen.
    std::optional<std::pair<std::filesystem::path, int32_t>> saveDialogAnswer;
    std::vector<FileDialogShown> saveDialogs; // the file dialogs as shown
    // Typed into the single-file output dialog besides its name and filter
    // (saveDialogAnswer), and the buttons pressed before OK.
    ScriptedDialogHost::Answer::Fields cnvSingleFields;
    std::vector<std::string> cnvSingleButtons;

    int Show(CjxDialog& dialog) override
    {
        std::optional<Answer> answer;
        switch (dialog.Kind()) {
        case DialogKind::NewFile:
            ++newFileDialogs;
            if (newFileAnswer)
                answer = NewFileAnswer(*newFileAnswer);
            break;
        case DialogKind::Resize:
            if (resizeAnswer)
                answer = ResizeAnswer(*resizeAnswer);
            break;
        case DialogKind::LayerChoice:
            if (layerChoiceAnswer)
                answer = LayerChoiceAnswer(*layerChoiceAnswer,
                                           static_cast<CDlgImgLayerSelect&>(dialog).Names().size());
            break;
        case DialogKind::Text: {
            const auto& edit = static_cast<CDlgModifyText&>(dialog);
            textDialogs.push_back({edit.text, edit.font, edit.textEnabled});
            if (textAnswer) {
                answer = TextAnswer(*textAnswer, edit.textEnabled);
                if (textAnswer->font)
                    Queue(DialogKind::Font, FontAnswer(*textAnswer->font, !textAnswer->fixedSize));
            }
            break;
        }
        case DialogKind::InputDpi:
            ++dpiDialogs;
            if (dpiAnswer)
                answer = DpiAnswer(*dpiAnswer);
            break;
        case DialogKind::FileDialogNew: {
            const auto& file = static_cast<CKFileDialogNew&>(dialog);
            saveDialogs.push_back({file.open, file.name, file.filters, file.filterIndex});
            if (saveDialogAnswer)
                answer = SaveAnswer(saveDialogAnswer->first, saveDialogAnswer->second);
            break;
        }
        case DialogKind::SelColor:
        case DialogKind::JxEditExt:
        case DialogKind::OpColor:
        case DialogKind::CopyArray:
        case DialogKind::AngPros:
        case DialogKind::Distance:
        case DialogKind::SetLayer:
        case DialogKind::LineTypeChange:
        case DialogKind::RadiusCenter:
        case DialogKind::InputScale:
        case DialogKind::InputAng:
        case DialogKind::CalcLength:
        case DialogKind::CalcAngle:
        case DialogKind::CalcArea:
        case DialogKind::Measure2P:
        case DialogKind::SetMeasure:
        case DialogKind::SetMeasure2:
        case DialogKind::WarpingGraph:
        case DialogKind::InputRad:
        case DialogKind::InputPaLine:
        case DialogKind::InputPitch:
        case DialogKind::InputPolygon:
        case DialogKind::InputRectWH:
        case DialogKind::InputInterval:
        case DialogKind::MText:
        case DialogKind::MTxtLead:
        case DialogKind::Font:
        case DialogKind::Param:
        case DialogKind::PolyHeight:
        case DialogKind::OpHatch:
        case DialogKind::OcrText:
        case DialogKind::Warping:
        case DialogKind::ConvCharImage:
        case DialogKind::GetString:
        case DialogKind::ConvTextImage:
        case DialogKind::EditText:
        case DialogKind::OpAnnDim:
        case DialogKind::OpDefDim:
        case DialogKind::DimStyle:
        case DialogKind::InDimnText:
        case DialogKind::EdDimTxt:
        case DialogKind::DimText:
        case DialogKind::MakerTextNew:
        case DialogKind::OpDimn:
        case DialogKind::PropSheet:
        case DialogKind::OpConvNew:
        case DialogKind::OpConvText:
        case DialogKind::OpDefNew: break;
        case DialogKind::OptLT:
        case DialogKind::LinePitch:
        case DialogKind::SetPMode:
        case DialogKind::OpFixedText:
        case DialogKind::FltSet: break;
        case DialogKind::VectorFilter: break;
        case DialogKind::PageNew: break;
        case DialogKind::ImgLayer: break;
        case DialogKind::SetDir: break;
        case DialogKind::ResettingDxf: break;
        case DialogKind::CnvSingle: {
            const auto& file = static_cast<CKFileDialogNew&>(dialog);
            saveDialogs.push_back({file.open, file.name, file.filters, file.filterIndex});
            if (saveDialogAnswer) {
                answer = SaveAnswer(saveDialogAnswer->first, saveDialogAnswer->second);
                answer->fields.insert(answer->fields.end(), cnvSingleFields.begin(),
                                      cnvSingleFields.end());
                answer->presses = cnvSingleButtons;
            }
            break;
        }
        case DialogKind::CnvMultiNew: break;
        case DialogKind::CnvLayer: break;
        case DialogKind::FileCnvPrm: break;
        case DialogKind::FileCnvMsg: break;
        case DialogKind::FileCnv: break;
        }
        if (answer)
            Queue(dialog.Kind(), std::move(*answer));
        const int end = ScriptedDialogHost::Show(dialog);
        Clear(dialog.Kind()); // an answer the dialog left unused is not kept
        return end;
    }
};

// Installs a dialog host for the life of a scope.
class DialogHostScope {
public:
    explicit DialogHostScope(DialogHost& host) : previous_(installDialogHost(&host)) {}
    ~DialogHostScope() { (void)installDialogHost(previous_); }
    DialogHostScope(const DialogHostScope&) = delete;
    DialogHostScope& operator=(const DialogHostScope&) = delete;

private:
    DialogHost* previous_;
};

// A host whose face hands over whatever it is told, past every field's
// check: for the guards of the commands behind their dialogs.
class HandOverHost : public DialogHost {
public:
    explicit HandOverHost(std::function<void(CjxDialog&)> set) : set_(std::move(set)) {}
    int Show(CjxDialog& dialog) override
    {
        set_(dialog);
        return kIdOk;
    }

private:
    std::function<void(CjxDialog&)> set_;
};

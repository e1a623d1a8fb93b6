// The headless side of the program's dialogs: each dialog is a model of
// its values that a host shows, a Qt face in the program and a script in
// the tests.
//
//   DialogKind    which dialog a model is, for the host to pick its face
//   CjxDialog     the model base: values, field exchange, checks on OK
//                 and the rules that enable its fields
//   DataExchange  one exchange between a model's values and the fields
//                 of whatever shows it, in one of the exchange modes
//   FieldValue    a field's content: a number (checks and choices too) or
//                 a text
//   JxDialogEditOwner  the dialog's side of its edit fields' notices
//
// The exchange modes are the framework's save (1) and load (0) and the
// two loads the program's dialogs add: -1 also remembers the clamped value
// as the field's restore value, -2 loads only the fields the user has not
// modified. A save that finds a field outside its range fails the exchange
// without a message, and the dialog stays open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "dialogs/model/jx_edit.h"
#include "environment/dialog_helpers.h"
#include "platform/font.h"

enum class DialogKind {
    NewFile,
    Resize,
    LayerChoice,
    Text,
    InputDpi,
    SelColor,
    JxEditExt,
    OpColor,
    CopyArray,
    AngPros,
    Distance,
    SetLayer,
    LineTypeChange,
    RadiusCenter,
    InputScale,
    InputAng,
    CalcLength,
    CalcAngle,
    CalcArea,
    Measure2P,
    SetMeasure,
    SetMeasure2,
    WarpingGraph,
    InputRad,
    InputPaLine,
    InputPitch,
    InputPolygon,
    InputRectWH,
    InputInterval,
    MText,
    MTxtLead,
    Font,
    Param,
    PolyHeight,
    OpHatch,
    Warping,
    OcrText,
    ConvCharImage,
    GetString,
    ConvTextImage,
    EditText,
    OpAnnDim,
    OpDefDim,
    DimStyle,
    InDimnText,
    EdDimTxt,
    DimText,
    MakerTextNew,
    OpDimn,
    PropSheet,
    OpConvNew,
    OpConvText,
    OpDefNew,
    OptLT,
    LinePitch,
    SetPMode,
    OpFixedText,
    FltSet,
    VectorFilter,
    PageNew,
    ImgLayer,
    FileDialogNew,
    SetDir,
    ResettingDxf,
    CnvSingle,
    CnvMultiNew,
    CnvLayer,
    FileCnvPrm,
    FileCnvMsg,
    FileCnv
};

// End codes of a modal dialog.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

enum class ExchangeMode : int { Save = 1, Load = 0, LoadRemember = -1, LoadUnmodified = -2 };

using FieldValue = std::variant<double, std::u16string>;

class DataExchange {
public:
    explicit DataExchange(ExchangeMode mode) : mode_(mode) {}
    virtual ~DataExchange() = default;

    ExchangeMode Mode() const { return mode_; }
    bool Saving() const { return mode_ == ExchangeMode::Save; }
    // A field refused its content; the dialog stays open.
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

    // The model's side, one call a field: loads move the value into the
    // field, a save the field's content into the value. A field the host
    // does not show is left alone either way.
    void Text(std::string_view field, std::u16string& value);
    void Number(std::string_view field, double& value);
    void Check(std::string_view field, bool& value);
    // A group of radio buttons or a list: the index chosen.
    void Choice(std::string_view field, int32_t& value);
    // Numbers within [min, max]: a save outside them fails the exchange.
    void RangeInt(std::string_view field, int32_t& value, int32_t min, int32_t max);
    void RangeDouble(std::string_view field, double& value, double min, double max);

    // The edit field named `field`, when the host shows it as one
    // (dialogs/model/jx_edit.h); the DDX_ helpers work through it.
    virtual CjxEdit* Edit(std::string_view /*field*/) { return nullptr; }
    // A field's text, the edit's when it is one; a number field gives its
    // number as text. None without the field.
    std::optional<std::u16string> FieldText(std::string_view field);
    // Loads `text` into the field, as a program sets a text.
    void SetFieldText(std::string_view field, std::u16string_view text);
    // An exchange over the child template that a file dialog adds: the
    // template takes the caption of the file dialog it lies on, which
    // begins its fields' messages. A host whose fields already take that
    // caption does nothing.
    virtual void TakeParentCaption() {}

protected:
    // The host's side. Read: the field's content, none when there is no
    // such field. Modified: whether the user changed it since the last
    // load. Write: loads `value` into the field.
    virtual std::optional<FieldValue> Read(std::string_view field) = 0;
    virtual bool Modified(std::string_view field) = 0;
    virtual void Write(std::string_view field, const FieldValue& value) = 0;

private:
    // The load modes' common rule: whether `field` takes a loaded value.
    bool Loads(std::string_view field);
    std::optional<double> SavedNumber(std::string_view field);

    ExchangeMode mode_;
    bool failed_ = false;
};

class CjxDialog {
public:
    explicit CjxDialog(DialogKind kind) : kind_(kind) {}
    virtual ~CjxDialog() = default;

    DialogKind Kind() const { return kind_; }
    // A copy as it stands, for the records of the scripted host.
    virtual std::unique_ptr<CjxDialog> Clone() const = 0;

    // Moves the values to the fields or back (DataExchange).
    virtual void DoDataExchange(DataExchange& dx) = 0;
    // Whether `field` takes input with the values as they stand.
    virtual bool FieldEnabled(std::string_view /*field*/) const { return true; }
    // OK after a successful save: false keeps the dialog open (the model
    // has said why). A model may also end the dialog as cancelled.
    virtual bool OnOK() { return true; }
    // Set by OnOK when the answer to its question ends the dialog as
    // cancelled.
    bool cancelledOnOK = false;
    // Cancel, Esc or the close box: the model's last word before the
    // dialog ends as cancelled.
    virtual void OnCancel() {}
    // A push button of the dialog's own, other than OK and Cancel, by
    // name. The answer kKeepOpen keeps the dialog open and shows the values
    // again; any other code ends the dialog with that code. A button that
    // ButtonTakesFields names saves the fields first, and a failed save
    // keeps the dialog open without asking the model.
    static constexpr int kKeepOpen = 0;
    virtual int OnButton(std::string_view /*button*/) { return kKeepOpen; }
    virtual bool ButtonTakesFields(std::string_view /*button*/) const { return false; }
    // Enter in the edit field `field`, once its text passed, where
    // TakesEditEnter says the dialog takes it; elsewhere Enter is the
    // default button's key.
    virtual void OnEditEnter(std::string_view /*field*/) {}
    virtual bool TakesEditEnter(std::string_view /*field*/) const { return false; }
    // A check-box field checked or unchecked by the user (a button click).
    virtual void OnEditClicked(std::string_view /*field*/) {}
    // The mark notice of the edit field `field` (CjxEdit::OnLButtonUp and
    // OnRButtonUp).
    virtual void OnEditMark(std::string_view /*field*/, int32_t /*code*/) {}

    // When non-zero, the dialog opens with the font GetDialogFont gives.
    int32_t customFont = 0;
    virtual std::optional<LogFont> GetDialogFont() const { return std::nullopt; }
    // Every mouse-wheel turn that reaches the dialog: the button and key
    // state (MK_ bits), the turn (120 a notch, positive away from the
    // user) and the cursor on the screen. Non-zero: handled. The base
    // takes every turn and does nothing with it.
    virtual int32_t OnWheel(uint32_t /*keys*/, int32_t /*delta*/, ScreenPoint /*at*/) { return 1; }

    // Runs one exchange over `dx`; false when it failed.
    bool UpdateData(DataExchange& dx)
    {
        DoDataExchange(dx);
        return !dx.Failed();
    }

private:
    DialogKind kind_;
};

// A dialog as the owner of its edit fields. Enter in a field reaches the
// model and counts as handled, so it neither moves the focus nor ends the
// dialog; a face adds the focus moves and the caption.
class JxDialogEditOwner : public JxEditOwner {
public:
    explicit JxDialogEditOwner(CjxDialog& dialog) : dialog_(dialog) {}

    bool OnEditEnter(CjxEdit& edit) override
    {
        dialog_.OnEditEnter(edit.Name());
        return true;
    }
    bool TakesEnter(const CjxEdit& edit) const override
    {
        return dialog_.TakesEditEnter(edit.Name());
    }
    void OnEditClicked(CjxEdit& edit) override { dialog_.OnEditClicked(edit.Name()); }
    void OnEditMark(CjxEdit& edit, int32_t code) override { dialog_.OnEditMark(edit.Name(), code); }

private:
    CjxDialog& dialog_;
};

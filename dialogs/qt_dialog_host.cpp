/*
 * Shows a dialog model in its Qt window and reports how it ended as a number. Show takes a
 * CjxDialog, whose Kind() picks both the face function to run and the class to cast to. Two
 * switches share the kinds: runCodeFace covers the faces that return a code of their own, runFace
 * those that answer yes or no. Show asks runCodeFace first and turns to runFace only when that has
 * no entry. A kind found in neither switch opens no window and counts as cancelled.
 */
#include "dialogs/qt_dialog_host.h"

#include <optional>

#include "app/controls/qt_colour_controls.h"
#include "dialogs/dlg_ang_pros.h"
#include "dialogs/dlg_calc.h"
#include "dialogs/dlg_chx_ltype.h"
#include "dialogs/dlg_chx_r.h"
#include "dialogs/dlg_cnv_multi_new.h"
#include "dialogs/dlg_conv_char_image.h"
#include "dialogs/dlg_conv_text_image.h"
#include "dialogs/dlg_copy_array.h"
#include "dialogs/dlg_dim_style.h"
#include "dialogs/dlg_dim_text.h"
#include "dialogs/dlg_distance.h"
#include "dialogs/dlg_file_cnv.h"
#include "dialogs/dlg_font.h"
#include "dialogs/dlg_get_string.h"
#include "dialogs/dlg_img_layer.h"
#include "dialogs/dlg_img_layer_select.h"
#include "dialogs/dlg_in_dimn_text.h"
#include "dialogs/dlg_input_ang.h"
#include "dialogs/dlg_input_dpi.h"
#include "dialogs/dlg_input_length.h"
#include "dialogs/dlg_input_rect.h"
#include "dialogs/dlg_input_scale.h"
#include "dialogs/dlg_input_shape.h"
#include "dialogs/dlg_jx_edit_ext.h"
#include "dialogs/dlg_maker_text_new.h"
#include "dialogs/dlg_measure.h"
#include "dialogs/dlg_modify_text.h"
#include "dialogs/dlg_mtext.h"
#include "dialogs/dlg_mtxt_lead.h"
#include "dialogs/dlg_new_file.h"
#include "dialogs/dlg_ocr_text.h"
#include "dialogs/dlg_op_ann_dim.h"
#include "dialogs/dlg_op_color.h"
#include "dialogs/dlg_op_conv.h"
#include "dialogs/dlg_op_def.h"
#include "dialogs/dlg_op_def_dim.h"
#include "dialogs/dlg_op_fixed_text.h"
#include "dialogs/dlg_op_hatch.h"
#include "dialogs/dlg_opt_lt.h"
#include "dialogs/dlg_page_new.h"
#include "dialogs/dlg_param.h"
#include "dialogs/dlg_poly_height.h"
#include "dialogs/dlg_resetting_dxf.h"
#include "dialogs/dlg_resize_new.h"
#include "dialogs/dlg_set_layer.h"
#include "dialogs/dlg_set_pmode.h"
#include "dialogs/dlg_set_vfilter.h"
#include "dialogs/dlg_warping.h"
#include "dialogs/dlg_warping_graph.h"
#include "dialogs/file_dialog_new.h"
#include "dialogs/model/dlg_ang_pros.h"
#include "dialogs/model/dlg_calc.h"
#include "dialogs/model/dlg_chx_ltype.h"
#include "dialogs/model/dlg_chx_r.h"
#include "dialogs/model/dlg_cnv_layer.h"
#include "dialogs/model/dlg_cnv_multi_new.h"
#include "dialogs/model/dlg_cnv_single.h"
#include "dialogs/model/dlg_conv_char_image.h"
#include "dialogs/model/dlg_conv_text_image.h"
#include "dialogs/model/dlg_copy_array.h"
#include "dialogs/model/dlg_dim_style.h"
#include "dialogs/model/dlg_dim_text.h"
#include "dialogs/model/dlg_distance.h"
#include "dialogs/model/dlg_ed_dim_txt.h"
#include "dialogs/model/dlg_file_cnv.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_get_string.h"
#include "dialogs/model/dlg_img_layer.h"
#include "dialogs/model/dlg_img_layer_select.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/model/dlg_input_ang.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/model/dlg_input_length.h"
#include "dialogs/model/dlg_input_rect.h"
#include "dialogs/model/dlg_input_scale.h"
#include "dialogs/model/dlg_input_shape.h"
#include "dialogs/model/dlg_jx_edit_ext.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/dlg_measure.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/model/dlg_mtxt_lead.h"
#include "dialogs/model/dlg_new_file.h"
#include "dialogs/model/dlg_ocr_text.h"
#include "dialogs/model/dlg_op_ann_dim.h"
#include "dialogs/model/dlg_op_color.h"
#include "dialogs/model/dlg_op_conv.h"
#include "dialogs/model/dlg_op_def.h"
#include "dialogs/model/dlg_op_def_dim.h"
#include "dialogs/model/dlg_op_dimn.h"
#include "dialogs/model/dlg_op_fixed_text.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "dialogs/model/dlg_opt_lt.h"
#include "dialogs/model/dlg_page_new.h"
#include "dialogs/model/dlg_param.h"
#include "dialogs/model/dlg_poly_height.h"
#include "dialogs/model/dlg_resetting_dxf.h"
#include "dialogs/model/dlg_resize_new.h"
#include "dialogs/model/dlg_set_dir.h"
#include "dialogs/model/dlg_set_layer.h"
#include "dialogs/model/dlg_set_pmode.h"
#include "dialogs/model/dlg_set_vfilter.h"
#include "dialogs/model/dlg_warping.h"
#include "dialogs/model/dlg_warping_graph.h"
#include "dialogs/model/file_dialog_new.h"
#include "dialogs/model/prop_sheet.h"
#include "dialogs/prop_sheet.h"

namespace {

// Runs a face with a yes-or-no ending and passes its answer on unchanged; Show turns it into a
// dialog code. The casts make references and not copies, so the face works on the caller's own
// object.
bool runFace(QWidget* parent, CjxDialog& dialog)
{
    // static_cast checks nothing at run time: if Kind() named another class than the object's own,
    // the face would use it as the wrong type, which is undefined behaviour. Kind and class in
    // each case must therefore stay a pair. A new yes-or-no dialog needs its case here, and
    // because of the default label compilers do not usually warn when it is forgotten.
    switch (dialog.Kind()) {
    default: break; // the faces that end with their own codes: runCodeFace
    case DialogKind::NewFile: return RunNewFileFace(parent, static_cast<CDlgNewFile&>(dialog));
    case DialogKind::Resize: return RunResizeNewFace(parent, static_cast<CDlgResizeNew&>(dialog));
    // Kinds and classes do not always share a name: LayerChoice goes with CDlgImgLayerSelect,
    // while ImgLayer further down goes with CDlgImgLayer.
    case DialogKind::LayerChoice:
        return RunImgLayerSelectFace(parent, static_cast<CDlgImgLayerSelect&>(dialog));
    // Text goes with CDlgModifyText; EditText below and MText in runCodeFace are kinds with
    // classes of their own.
    case DialogKind::Text: return RunModifyTextFace(parent, static_cast<CDlgModifyText&>(dialog));
    case DialogKind::MTxtLead: return RunMTxtLeadFace(parent, static_cast<CDlgMTxtLead&>(dialog));
    case DialogKind::Font: return RunFontFace(parent, static_cast<CDlgFont&>(dialog));
    case DialogKind::InputDpi: return RunInputDpiFace(parent, static_cast<CDlgInputDPI&>(dialog));
    case DialogKind::SelColor: return RunSelColorFace(parent, static_cast<CDlgSelColor&>(dialog));
    case DialogKind::JxEditExt:
        return RunJxEditExtFace(parent, static_cast<CDlgJxEditExt&>(dialog));
    case DialogKind::OpColor: return RunOpColorFace(parent, static_cast<CDlgOpColorNew&>(dialog));
    case DialogKind::CopyArray:
        return RunCopyArrayFace(parent, static_cast<CDlgCopyArray&>(dialog));
    case DialogKind::AngPros: return RunAngProsFace(parent, static_cast<CDlgAngPros&>(dialog));
    case DialogKind::Distance: return RunDistanceFace(parent, static_cast<CDlgDistance&>(dialog));
    case DialogKind::SetLayer: return RunSetLayerFace(parent, static_cast<CDlgSetLayer&>(dialog));
    // LineTypeChange and, below, RadiusCenter go with the two Chx classes, whose names do not
    // repeat those of the kinds.
    case DialogKind::LineTypeChange:
        return RunChxLtypeFace(parent, static_cast<CDlgChxLtype&>(dialog));
    case DialogKind::RadiusCenter: return RunChxRFace(parent, static_cast<DlgChxR&>(dialog));
    case DialogKind::InputScale:
        return RunInputScaleFace(parent, static_cast<CDlgInputScale&>(dialog));
    case DialogKind::InputAng: return RunInputAngFace(parent, static_cast<CDlgInputAng&>(dialog));
    case DialogKind::Measure2P:
        return RunMeasure2PFace(parent, static_cast<CDlgMeasure2P&>(dialog));
    // SetMeasure answers yes or no and belongs here, while SetMeasure2 returns a code and is
    // handled in runCodeFace. Moving a kind between the switches changes what Show's caller
    // receives.
    case DialogKind::SetMeasure:
        return RunSetMeasureFace(parent, static_cast<CDlgSetMeasure&>(dialog));
    case DialogKind::WarpingGraph:
        return RunWarpingGraphFace(parent, static_cast<CDlgWarpingGraph&>(dialog));
    case DialogKind::CalcLength:
        return RunCalcLengthFace(parent, static_cast<CDlgCalcLength&>(dialog));
    case DialogKind::CalcAngle:
        return RunCalcAngleFace(parent, static_cast<CDlgCalcAngle&>(dialog));
    case DialogKind::CalcArea: return RunCalcAreaFace(parent, static_cast<CDlgCalcArea&>(dialog));
    case DialogKind::InputRectWH:
        return RunInputRectWHFace(parent, static_cast<CDlgInputRectWH&>(dialog));
    case DialogKind::InputPitch:
        return RunInputPitchFace(parent, static_cast<CDlgInputPitch&>(dialog));
    case DialogKind::InputPolygon:
        return RunInputPolygonFace(parent, static_cast<CDlgInputPolygon&>(dialog));
    case DialogKind::InputPaLine:
        return RunInputPaLineFace(parent, static_cast<CDlgInputPaLine&>(dialog));
    case DialogKind::InputRad: return RunInputRadFace(parent, static_cast<CDlgInputRad&>(dialog));
    case DialogKind::InputInterval:
        return RunInputIntervalFace(parent, static_cast<CDlgInputInterval&>(dialog));
    case DialogKind::PolyHeight:
        return RunPolyHeightFace(parent, static_cast<CDlgPolyHeight&>(dialog));
    case DialogKind::Warping: return RunWarpingFace(parent, static_cast<CDlgWarping&>(dialog));
    case DialogKind::OcrText: return RunOcrTextFace(parent, static_cast<CDlgOcrText&>(dialog));
    case DialogKind::ConvTextImage:
        return RunConvTextImageFace(parent, static_cast<CDlgConvTextImage&>(dialog));
    case DialogKind::EditText: return RunEditTextFace(parent, static_cast<CDlgEditText&>(dialog));
    case DialogKind::DimStyle: return RunDimStyleFace(parent, static_cast<CDlgDimStyle&>(dialog));
    case DialogKind::InDimnText:
        return RunInDimnTextFace(parent, static_cast<CDlgInDimnText&>(dialog));
    case DialogKind::EdDimTxt: return RunEdDimTxtFace(parent, static_cast<CDlgEdDimTxt&>(dialog));
    case DialogKind::DimText: return RunDimTextFace(parent, static_cast<CDlgDimText&>(dialog));
    case DialogKind::MakerTextNew:
        return RunMakerTextNewFace(parent, static_cast<CDlgMakerTextNew&>(dialog));
    // An accepted property sheet returns true here and so reaches Show's caller as kIdOk.
    case DialogKind::PropSheet: return RunPropSheetFace(parent, static_cast<CDlgPropMain&>(dialog));
    case DialogKind::LinePitch:
        return RunLinePitchFace(parent, static_cast<CDlgLinePitch&>(dialog));
    case DialogKind::SetPMode: return RunSetPModeFace(parent, static_cast<CDlgSetPMode&>(dialog));
    // Of the kinds beginning with Op, this one and OpColor answer yes or no; the others return
    // codes and are in runCodeFace.
    case DialogKind::OpFixedText:
        return RunOpFixedTextFace(parent, static_cast<CDlgOpFixedText&>(dialog));
    case DialogKind::VectorFilter:
        return RunSetVFilterFace(parent, static_cast<CDlgSetVFilter&>(dialog));
    case DialogKind::FileDialogNew:
        return RunFileDialogNewFace(parent, static_cast<CKFileDialogNew&>(dialog));
    case DialogKind::SetDir: return RunSetDirFace(parent, static_cast<CDlgSetDir&>(dialog));
    case DialogKind::ImgLayer: return RunImgLayerFace(parent, static_cast<CDlgImgLayer&>(dialog));
    case DialogKind::CnvMultiNew:
        return RunCnvMultiNewFace(parent, static_cast<CDlgCnvMultiNew&>(dialog));
    case DialogKind::CnvLayer: return RunCnvLayerFace(parent, static_cast<CDlgCnvLayer&>(dialog));
    // FileCnv answers yes or no; its neighbours by name, FileCnvMsg and FileCnvPrm, return codes
    // and are in runCodeFace.
    case DialogKind::FileCnv: return RunFileCnvFace(parent, static_cast<CDlgFileCnv&>(dialog));
    // Calls a face function of the same name as FileDialogNew above, but with its own class, so a
    // change to that function's parameters has to suit both calls.
    case DialogKind::CnvSingle:
        return RunFileDialogNewFace(parent, static_cast<CDlgCnvSingle&>(dialog));
    }
    // Reached by a kind without a case. To Show's caller this looks the same as a Cancel, although
    // no window was opened.
    return false;
}

// The faces whose own buttons end them with codes of their own.
std::optional<int> runCodeFace(QWidget* parent, CjxDialog& dialog)
{
    // The pairing rule of runFace holds here too: the kind decides the cast. An int returned by a
    // face becomes a filled optional, 0 included.
    switch (dialog.Kind()) {
    // No value means that the kind is not handled here, not that the user cancelled; it sends Show
    // on to runFace.
    default: return std::nullopt;
    // This switch is asked first, so a kind listed in both would run here and its case in runFace
    // would not be reached.
    case DialogKind::SetMeasure2:
        return RunSetMeasure2Face(parent, static_cast<CDlgSetMeasure2&>(dialog));
    case DialogKind::MText: return RunMTextFace(parent, static_cast<CDlgMText&>(dialog));
    case DialogKind::Param: return RunParamFace(parent, static_cast<CDlgParam&>(dialog));
    case DialogKind::OpHatch: return RunOpHatchFace(parent, static_cast<CDlgOpHatch&>(dialog));
    case DialogKind::OpAnnDim: return RunOpAnnDimFace(parent, static_cast<CDlgOpAnnDim&>(dialog));
    case DialogKind::OpDefDim: return RunOpDefDimFace(parent, static_cast<CDlgOpDefDim&>(dialog));
    case DialogKind::ConvCharImage:
        return RunConvCharImageFace(parent, static_cast<CDlgConvCharImage&>(dialog));
    // The face's code is passed on as it is: if it returns 7, Show returns 7, with no mapping to
    // kIdOk or kIdCancel.
    case DialogKind::GetString:
        return RunGetStringFace(parent, static_cast<CDlgGetString&>(dialog));
    case DialogKind::OpDimn: return RunOpDimnFace(parent, static_cast<CDlgOpDimn&>(dialog));
    case DialogKind::OpConvNew:
        return RunOpConvNewFace(parent, static_cast<CDlgOpConvNew&>(dialog));
    case DialogKind::OpConvText:
        return RunOpConvTextFace(parent, static_cast<CDlgOpConvText&>(dialog));
    case DialogKind::OpDefNew: return RunOpDefNewFace(parent, static_cast<CDlgOpDefNew&>(dialog));
    case DialogKind::OptLT: return RunOptLTFace(parent, static_cast<CDlgOptLT&>(dialog));
    case DialogKind::FltSet: return RunFltSetFace(parent, static_cast<CDlgFltSet&>(dialog));
    case DialogKind::PageNew: return RunPageNewFace(parent, static_cast<CDlgPageNew&>(dialog));
    case DialogKind::ResettingDxf:
        return RunResettingDxfFace(parent, static_cast<CDlgResettingDXF&>(dialog));
    case DialogKind::FileCnvMsg:
        return RunFileCnvMsgFace(parent, static_cast<CDlgFileCnvMsg&>(dialog));
    case DialogKind::FileCnvPrm:
        return RunFileCnvPrmFace(parent, static_cast<CDlgFileCnvPrm&>(dialog));
    }
}

} // namespace

// What the result means depends on the kind: a code of the face's own, or one of kIdOk and
// kIdCancel. A caller that compares it with kIdOk must know which sort of dialog it is showing.
int QtDialogHost::Show(CjxDialog& dialog)
{
    // The condition tests whether there is a code, not whether it is non-zero, so a face that
    // returns 0 ends here with 0. If the value were tested instead, that 0 would fall through to
    // runFace, find no case there and come out as kIdCancel.
    if (const std::optional<int> code = runCodeFace(parent_, dialog))
        return *code;
    // NewFile, for example, gets no code above, so RunNewFileFace runs here; its true becomes
    // kIdOk and its false kIdCancel.
    return runFace(parent_, dialog) ? kIdOk : kIdCancel;
}

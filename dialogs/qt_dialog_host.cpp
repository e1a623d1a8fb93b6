#include "dialogs/qt_dialog_host.h"

#include "app/controls/qt_colour_controls.h"
#include "dialogs/dlg_img_layer_select.h"
#include "dialogs/dlg_input_ang.h"
#include "dialogs/dlg_input_dpi.h"
#include "dialogs/dlg_jx_edit_ext.h"
#include "dialogs/dlg_new_file.h"
#include "dialogs/dlg_op_color.h"
#include "dialogs/dlg_resize_new.h"
#include "dialogs/dlg_save_file.h"
#include "dialogs/dlg_text.h"
#include "dialogs/model/dlg_img_layer_select.h"
#include "dialogs/model/dlg_input_ang.h"
#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/model/dlg_jx_edit_ext.h"
#include "dialogs/model/dlg_new_file.h"
#include "dialogs/model/dlg_op_color.h"
#include "dialogs/model/dlg_resize_new.h"
#include "dialogs/model/dlg_save_file.h"
#include "dialogs/model/dlg_text.h"

namespace {

bool runFace(QWidget* parent, CjxDialog& dialog)
{
    switch (dialog.Kind()) {
    case DialogKind::NewFile: return RunNewFileFace(parent, static_cast<CDlgNewFile&>(dialog));
    case DialogKind::Resize: return RunResizeNewFace(parent, static_cast<CDlgResizeNew&>(dialog));
    case DialogKind::LayerChoice:
        return RunImgLayerSelectFace(parent, static_cast<CDlgImgLayerSelect&>(dialog));
    case DialogKind::Text: return RunTextFace(parent, static_cast<CDlgText&>(dialog));
    case DialogKind::InputDpi: return RunInputDpiFace(parent, static_cast<CDlgInputDpi&>(dialog));
    case DialogKind::SaveFile: return RunSaveFileFace(parent, static_cast<CDlgSaveFile&>(dialog));
    case DialogKind::SelColor: return RunSelColorFace(parent, static_cast<CDlgSelColor&>(dialog));
    case DialogKind::JxEditExt:
        return RunJxEditExtFace(parent, static_cast<CDlgJxEditExt&>(dialog));
    case DialogKind::OpColor: return RunOpColorFace(parent, static_cast<CDlgOpColorNew&>(dialog));
    case DialogKind::InputAng: return RunInputAngFace(parent, static_cast<CDlgInputAng&>(dialog));
    }
    return false;
}

} // namespace

int QtDialogHost::Show(CjxDialog& dialog)
{
    return runFace(parent_, dialog) ? kIdOk : kIdCancel;
}

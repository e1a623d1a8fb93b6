#include "dialogs/model/dlg_jx_edit_ext.h"

#include "dialogs/model/jx_ddx.h"

void CDlgJxEditExt::DoDataExchange(DataExchange& dx)
{
    CjxEdit* inner = dx.Edit(kField);
    // The inner field takes the outer one's settings before its text, so
    // that the text does not become its restore value.
    if (inner && !dx.Saving()) {
        inner->flags = innerFlags;
        inner->SetRange(innerFlags & JxEditFlag::kKind, innerLower, innerUpper);
        inner->SetRestoreValue(innerRestore);
    }
    DDX_EditText(dx, kField, text);
    if (inner && !dx.Saving())
        inner->SetModified(modified != 0);
}

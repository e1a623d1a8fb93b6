/*
 * Makes Enter in a CDlgBase field save all fields through an exchange made for that one key press,
 * and leaves other cases to JxDialogEditOwner.
 */
#include "dialogs/model/dlg_base.h"

bool DlgBaseEditOwner::OnEditEnter(CjxEdit& edit)
{
    if (!maker_ || !dynamic_cast<CDlgBase*>(&dialog_))
        return JxDialogEditOwner::OnEditEnter(edit);
    const std::unique_ptr<DataExchange> save = maker_(ExchangeMode::Save);
    // A successful save returns false, which lets the focus move on.
    return !dialog_.UpdateData(*save);
}

bool DlgBaseEditOwner::TakesEnter(const CjxEdit& edit) const
{
    return (maker_ && dynamic_cast<const CDlgBase*>(&dialog_)) ||
           JxDialogEditOwner::TakesEnter(edit);
}

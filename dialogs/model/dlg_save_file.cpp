#include "dialogs/model/dlg_save_file.h"

void CDlgSaveFile::DoDataExchange(DataExchange& dx)
{
    // The name starts as the one offered.
    std::u16string name = (request.chosen.empty() ? request.startName : request.chosen).u16string();
    dx.Text("name", name);
    if (dx.Saving())
        request.chosen = name;
    dx.Choice("filter", request.filterIndex);
}

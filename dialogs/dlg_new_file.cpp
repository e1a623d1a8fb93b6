#include "dialogs/dlg_new_file.h"

#include <QString>

#include "dialogs/dlg_input_dpi.h"
#include "dialogs/model/dlg_new_file.h"

bool RunNewFileFace(QWidget* parent, CDlgNewFile& model)
{
    return RunResolutionFace(parent, QStringLiteral("新規作成"), CDlgNewFile::kMinDpi,
                             CDlgNewFile::kMaxDpi, model);
}

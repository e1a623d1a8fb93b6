// The pictures of the dimension writing styles that the dimension element
// environment previews: a dimension drawn by the dimension entities under
// the style chosen.
#pragma once

#include "dialogs/model/dlg_op_def_dim.h"

CDlgOpDefDim::Painter DimStylePreviewPainter();

#include "app/dim_style_preview.h"

CDlgOpDefDim::Painter DimStylePreviewPainter()
{
    return {};
}

// Entities from the results of the raster-to-vector conversion. Results
// come in 1/1024 pixel (x the column, y the row); the scale turns them
// into millimetres on the sheet. Widths are full stroke widths and take
// the width class of the table in force.
#include "entities/vectorizer_fill.h"

#include <algorithm>

#include "entities/vector_document.h"
#include "environment/option_values.h"

// A result names the column and row of a pixel's centre, and the sheet's
// origin is the picture's corner: a pixel's centre lies half a pixel in
// from its corner along both axes.
tagDVT2D scaled(const int32_t* xy, const VectorizerScale& scale)
{
    return {(xy[0] + kHalfPixel) / scale.x, (xy[1] + kHalfPixel) / scale.y};
}

// Every body ends here: the entity goes on the active layer in its colour.
int putOnActiveLayer(CKRsVt& entity)
{
    const VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return 0;
    entity.layer = doc->ActiveLayer();
    entity.pen = doc->LayerColor(entity.layer);
    return 1;
}

int32_t widthClassOf(double mm)
{
    return Options().CurrentLineWidths.ClassOf(mm);
}

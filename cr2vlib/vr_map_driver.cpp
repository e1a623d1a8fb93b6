// Contour-mode conversion driver; see vr_map_driver.h.
#include "cr2vlib/vr_map_driver.h"

#include "cr2vlib/vr_map_vectorize.h"

namespace {

// Both entries below pass this one mode to the shared converters, so whole pictures and grabbed
// objects run with the same vectorizer and memory message.
const VrDriverMode kContourDriver{"cr2vlib/source/vrmapr2v", "vrMapR2v - Insuffient memory", 2,
                                  false, vrMapVectorizer};

} // namespace

VrDatabasePair* vrMapR2v(TPicture* picture, vrRecogParam* param, VrProgressAdapter progress)
{
    return vrConvertPicture(picture, param, progress, kContourDriver);
}

// Takes grabbed objects instead of a picture and hands back the converter's single handle, not a
// pair, unchecked.
VrDatabaseHandle* vrMapR2vObject(VrGrabbedObjects* record, vrRecogParam* param,
                                 VrProgressAdapter progress)
{
    return vrConvertObjects(record, param, progress, kContourDriver);
}

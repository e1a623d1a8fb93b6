#include "entities/factory.h"

#include <new>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"

namespace {

EntityMaker g_makers[4] = {};  // codes 11 … 14

}  // namespace

bool RegisterEntityMaker(int32_t type, EntityMaker maker)
{
    if (type < kTypeDimLinear || type > kTypeDimAngular)
        return false;
    g_makers[type - kTypeDimLinear] = maker;
    return true;
}

CKRsVt* CreateEntityByType(int32_t type)
{
    switch (type) {
    case kTypeLine: return new (std::nothrow) CKRVLine;
    case kTypeArc: return new (std::nothrow) CKRVArc;
    case kTypeCircle: return new (std::nothrow) CKRVCircle;
    case kTypeArrow: return new (std::nothrow) CKRVArrow;
    case kTypeText: return new (std::nothrow) CKRVText;
    case kTypePolyLine: return new (std::nothrow) CKRVPolyLine;
    case kTypeOval: return new (std::nothrow) CKRVOval;
    case kTypeEarc: return new (std::nothrow) CKRVEarc;
    case kTypeFill: return new (std::nothrow) CKRVFill;
    case kTypePenSketch: return new (std::nothrow) CKRVPenSketch;
    case kTypeNurbs: return new (std::nothrow) CKRVNurbs;
    case kTypeCline: return new (std::nothrow) CKRVCline;
    case kTypeGroup: return new (std::nothrow) CKRsVtGrp;
    case kTypeDimLinear:
    case kTypeDimDiameter:
    case kTypeDimRadius:
    case kTypeDimAngular: {
        EntityMaker make = g_makers[type - kTypeDimLinear];
        return make ? make() : nullptr;
    }
    default: return nullptr;
    }
}

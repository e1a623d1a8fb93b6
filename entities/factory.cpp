#include "entities/factory.h"

#include <new>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"

namespace {

EntityMaker g_makers[4] = {}; // codes 11 … 14

template <class Kind>
std::unique_ptr<CKRsVt> Make()
{
    return std::unique_ptr<CKRsVt>(new (std::nothrow) Kind);
}

} // namespace

bool RegisterEntityMaker(int32_t type, EntityMaker maker)
{
    if (type < kTypeDimLinear || type > kTypeDimAngular)
        return false;
    g_makers[type - kTypeDimLinear] = maker;
    return true;
}

std::unique_ptr<CKRsVt> CreateEntityByType(int32_t type)
{
    switch (type) {
    case kTypeLine: return Make<CKRVLine>();
    case kTypeArc: return Make<CKRVArc>();
    case kTypeCircle: return Make<CKRVCircle>();
    case kTypeArrow: return Make<CKRVArrow>();
    case kTypeText: return Make<CKRVText>();
    case kTypePolyLine: return Make<CKRVPolyLine>();
    case kTypeOval: return Make<CKRVOval>();
    case kTypeEarc: return Make<CKRVEarc>();
    case kTypeFill: return Make<CKRVFill>();
    case kTypePenSketch: return Make<CKRVPenSketch>();
    case kTypeNurbs: return Make<CKRVNurbs>();
    case kTypeCline: return Make<CKRVCline>();
    case kTypeGroup: return Make<CKRsVtGrp>();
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

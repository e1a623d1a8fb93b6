#include "entities/dimensions/dim_kinds.h"

#include <cmath>
#include <new>

#include "entities/factory.h"
#include "geometry/angles.h"
#include "geometry/vectors.h"

namespace {

template <class Kind, class Record>
std::unique_ptr<CKRsVt> CloneKind(const Kind& source)
{
    auto copy = std::make_unique<Kind>();
    copy->Assign(source);
    static_cast<Record&>(*copy) = source;
    return copy;
}

template <class Kind>
std::unique_ptr<CKRsVt> Make()
{
    return std::unique_ptr<CKRsVt>(new (std::nothrow) Kind);
}

// P10 of the linear kind is derived from P4 and P5.
constexpr uint8_t kLinearPointFlags[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};

} // namespace

std::unique_ptr<CKRsVt> CKRVDiml::Clone() const
{
    auto copy = CloneKind<CKRVDiml, tagDIML>(*this);
    if (m_pPrevSpan)
        static_cast<CKRVDiml&>(*copy).m_pPrevSpan = std::make_unique<double>(*m_pPrevSpan);
    return copy;
}

std::unique_ptr<CKRsVt> CKRVDima::Clone() const
{
    return CloneKind<CKRVDima, tagDIMA>(*this);
}

const tagDVT2D* CKRVDiml::GetTextStyle(int32_t& count, const uint8_t** flags, int32_t* flag) const
{
    count = m_nDimStyle == 3 || m_nDimStyle == 4 ? 12 : 10;
    if (flags)
        *flags = kLinearPointFlags;
    if (flag)
        *flag = 0;
    return &m_ptDef1;
}

const tagDVT2D* CKRVDima::GetTextStyle(int32_t& count, const uint8_t**, int32_t* flag) const
{
    count = m_nTextPos == 4 || m_nTextPos == 5 ? 11 : 9;
    if (flag)
        *flag = 0;
    return &m_ptVertex;
}

int CKRVDiml::GetAuxLength(double& length, int& on) const
{
    if (m_nDimStyle > 7)
        return 0;
    length = m_dAuxLength;
    on = (m_bDimFlags & kDimAuxLength) ? 1 : 0;
    return 1;
}

uint8_t CKRVDiml::SetAuxLength(double length, int on)
{
    const uint8_t old = m_bDimFlags;
    m_dAuxLength = length;
    if (on)
        m_bDimFlags |= kDimAuxLength;
    else
        m_bDimFlags &= static_cast<uint8_t>(~kDimAuxLength);
    return static_cast<uint8_t>(old & ~kDimAuxLength);
}

int CKRVDiml::GetTextDirection(tagDVT2D& direction) const
{
    if (m_nTextPos == 0 || m_nTextPos == 1) {
        direction = {0.0, 0.0};
        return 0;
    }
    direction = m_vLeaderDir;
    if (direction.x == 0.0 && direction.y == 0.0)
        GetUnitDirection(m_ptText, m_ptLineMid, direction);
    return 1;
}

int CKRVDiml::MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D p)
{
    const tagDVT2D a = m_ptLine1, b = m_ptLine2;
    const double len = PointDistance(a, b);
    if (len < 1e-6)
        return 0;
    const tagDVT2D n{-(b.y - a.y) / len, (b.x - a.x) / len};
    const tagDVT2D oldMid = 0.5 * (a + b);
    double r = Dot(p - oldMid, n);
    const double s = m_dSlantAngle;
    if (m_nDimStyle == 6 && std::fabs(r) > 1e-6)
        r /= std::cos(-s);
    const tagDVT2D d = r * n;
    // Slanted extension lines carry their ends along the slant.
    const tagDVT2D along = m_nDimStyle == 6 ? RotateVector(d, s) : d;
    m_ptLine1 = m_ptLine1 + along;
    m_ptLine2 = m_ptLine2 + along;
    if (m_nDimStyle != 3 && m_nDimStyle != 4) {
        m_ptFoot1 = m_ptFoot1 + along;
        m_ptFoot2 = m_ptFoot2 + along;
    } else {
        // A progressive dimension keeps its feet on the measuring line, so
        // its span is the line's new distance from them; the rebuild gives
        // it the side of the line.
        const tagDVT2D f = m_ptFoot2 - m_ptFoot1;
        const double fl = VectorLength(f);
        if (fl > 1e-12) {
            const tagDVT2D w = m_ptLine1 - m_ptFoot1;
            m_dSpan = std::fabs(f.x * w.y - f.y * w.x) / fl;
        }
    }
    m_ptLineMid = m_ptLineMid + d;
    m_ptText = m_ptText + d;

    if (std::fabs(m_dSpan) > 1e-6) {
        const tagDVT2D c = 0.5 * (m_ptDef1 + m_ptDef2);
        tagDVT2D u0, u1;
        GetUnitDirection(oldMid, c, u0);
        GetUnitDirection(0.5 * (m_ptLine1 + m_ptLine2), c, u1);
        if (VectorLength(u0 - u1) > 1e-6)
            m_dSpan = -m_dSpan;
    }
    SetDefiningPoints(doc, &m_ptDef1, 1);
    GetExtent(nullptr, doc);
    return 1;
}

bool RegisterDimensionKinds()
{
    return RegisterEntityMaker(kTypeDimLinear, Make<CKRVDiml>) &&
           RegisterEntityMaker(kTypeDimDiameter, Make<CKRVDimd>) &&
           RegisterEntityMaker(kTypeDimRadius, Make<CKRVDimr>) &&
           RegisterEntityMaker(kTypeDimAngular, Make<CKRVDima>);
}

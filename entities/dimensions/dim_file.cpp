// Dimension records of the document file.
//
//   CMxDimAttr::Write/Read, CMxFont::Write/Read, CMxStrAttr::Write/Read
//                         the attribute block, the font block, the text
//   CKRVDim::Write/Read   the dimension's own record
//   CountExtraRecords, Write (with the group), WriteOldSubElement,
//   WriteOldLine, WriteOldText
//                         plain records for stamps that do not know a kind
//   MakeTextEntity, MakeLeaderTextEntity, RegisterTextFont,
//   LogFontFromDimFont    the dimension text as a plain text entity
//   EmitPlainPieces, CountPlainPieces (dim_plain_pieces.h)
//
// Own record: status word, kind record (all doubles, the radial kinds end
// in one int32; their cached points are not stored), attribute block (30),
// font block (112), text, scale text (255 bytes; the angular kind only for
// style 15). Blocks are built in a buffer and written whole, so their
// spare first 8 bytes and the bytes after the scale text's terminator are
// zero; they are read whole, so a block cut short never reaches the
// object.
//
// The file is outside input: style codes beyond the last are refused, the
// width class and the unit code are brought into their tables' ranges,
// and the scale text is terminated within its 255 bytes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_plain_pieces.h"
#include "entities/dimensions/dim_text_measure.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/record_io.h"
#include "entities/text.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_circle.h"
#include "entities/trace/sub_line.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/lines.h"
#include "geometry/text_helpers.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

static_assert(offsetof(tagDIML, m_dLineExt2) == 312, "the linear record is 40 doubles");
static_assert(offsetof(tagDIMA, m_dLineExt2) == 248, "the angular record is 32 doubles");
static_assert(offsetof(tagDIMR, m_nArcExtCcw) == 128, "the radius record is 16 doubles, a word");
static_assert(offsetof(tagDIMD, m_nArcExtCcw) == 144, "the diameter record is 18 doubles, a word");

namespace {

constexpr int kAttrBlock = 30;
constexpr int kFontBlock = 112;
constexpr int kScaleBytes = 255;
constexpr uint8_t kLastStyle = 26;
constexpr int32_t kLastWidthClass = 15;
constexpr int32_t kLastUnit = 4;

// Stamps up to which a kind was written as plain records.
constexpr uint32_t kLinearPlainUpTo = 20200720;
constexpr uint32_t kRadialPlainUpTo = 20210908;
constexpr uint32_t kAngularPlainUpTo = 20220805;
// Progressive linear dimensions numbered their plain records from the
// group's running counter in this range.
constexpr uint32_t kRunningIndexFrom = 20220806;

// Little-endian fields in a block buffer.
void PutU32(uint8_t* b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF64(uint8_t* b, int at, double v)
{
    const uint64_t u = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
void PutPoint(uint8_t* b, int at, tagDVT2D p)
{
    PutF64(b, at, p.x);
    PutF64(b, at + 8, p.y);
}
uint32_t GetU32(const uint8_t* b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{b[at + i]} << (8 * i);
    return v;
}
double GetF64(const uint8_t* b, int at)
{
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= uint64_t{b[at + i]} << (8 * i);
    return std::bit_cast<double>(u);
}
tagDVT2D GetPoint(const uint8_t* b, int at)
{
    return {GetF64(b, at), GetF64(b, at + 8)};
}

// The stored part of a kind record: `doubles` doubles from its start, then
// an int32 when `word` is set. Reached through the object representation.
struct KindRecordBytes {
    unsigned char* base = nullptr;
    int doubles = 0;
    bool word = false;
};

KindRecordBytes KindRecordOf(CKRVDim& dim)
{
    switch (dim.GetType()) {
    case kTypeDimLinear:
        return {
            reinterpret_cast<unsigned char*>(static_cast<tagDIML*>(static_cast<CKRVDiml*>(&dim))),
            40, false};
    case kTypeDimAngular:
        return {
            reinterpret_cast<unsigned char*>(static_cast<tagDIMA*>(static_cast<CKRVDima*>(&dim))),
            32, false};
    case kTypeDimRadius:
        return {
            reinterpret_cast<unsigned char*>(static_cast<tagDIMR*>(static_cast<CKRVDimr*>(&dim))),
            16, true};
    case kTypeDimDiameter:
        return {
            reinterpret_cast<unsigned char*>(static_cast<tagDIMD*>(static_cast<CKRVDimd*>(&dim))),
            18, true};
    default: return {};
    }
}

int KindRecordSize(const KindRecordBytes& k)
{
    return 8 * k.doubles + (k.word ? 4 : 0);
}

bool WriteKindRecord(ByteStream& file, const CKRVDim& dim)
{
    // Read-only use of the representation.
    const KindRecordBytes k = KindRecordOf(const_cast<CKRVDim&>(dim));
    uint8_t buffer[320] = {};
    for (int i = 0; i < k.doubles; ++i) {
        double v;
        std::memcpy(&v, k.base + 8 * i, 8);
        PutF64(buffer, 8 * i, v);
    }
    if (k.word) {
        int32_t w;
        std::memcpy(&w, k.base + 8 * k.doubles, 4);
        PutU32(buffer, 8 * k.doubles, static_cast<uint32_t>(w));
    }
    return writeBytes(file, buffer, static_cast<size_t>(KindRecordSize(k)));
}

bool ReadKindRecord(ByteStream& file, CKRVDim& dim)
{
    const KindRecordBytes k = KindRecordOf(dim);
    uint8_t buffer[320];
    if (!k.base || !readBytes(file, buffer, static_cast<size_t>(KindRecordSize(k))))
        return false;
    for (int i = 0; i < k.doubles; ++i) {
        const double v = GetF64(buffer, 8 * i);
        std::memcpy(k.base + 8 * i, &v, 8);
    }
    if (k.word) {
        const int32_t w = static_cast<int32_t>(GetU32(buffer, 8 * k.doubles));
        std::memcpy(k.base + 8 * k.doubles, &w, 4);
    }
    return true;
}

bool HasScaleText(const CKRVDim& dim)
{
    return dim.GetType() != kTypeDimAngular || dim.m_nDimStyle == 15;
}

// |a − b|, 0 when both components of the difference are below 1e-200.
double Gap(tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D d = a - b;
    if (std::fabs(d.x) < 1e-200 && std::fabs(d.y) < 1e-200)
        return 0.0;
    return VectorLength(d);
}

// Unit vector from a to b, (1, 0) when they coincide.
tagDVT2D UnitFromTo(tagDVT2D a, tagDVT2D b)
{
    tagDVT2D u;
    GetUnitDirection(b, a, u);
    return u;
}

bool Near(tagDVT2D a, tagDVT2D b)
{
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

// Files of some releases hold linear records whose span sign disagrees
// with the side of the dimension line the placement point lies on. The
// sign is taken from that side again; a style that keeps its placement
// point apart from the line gets it one unit beyond (or short of) the
// distance of the definition points' middle to the line's middle.
void RepairLinearSpan(CKRVDiml& d)
{
    const double s = d.m_dSpan;
    const double t = d.m_dSlantAngle;
    tagDVT2D u{-d.m_vTextDir.y, d.m_vTextDir.x};
    bool fromPoints = false;
    if (d.m_nDimStyle == 2 || d.m_nDimStyle == 5) {
        if (PointDistance(d.m_ptDef1, d.m_ptLine1) > 1e-6) {
            u = UnitFromTo(d.m_ptDef1, d.m_ptLine1);
            fromPoints = true;
        } else if (PointDistance(d.m_ptDef2, d.m_ptLine2) > 1e-6) {
            u = UnitFromTo(d.m_ptDef2, d.m_ptLine2);
            fromPoints = true;
        }
    }
    if (!fromPoints && d.m_nDimStyle == 6) {
        const double a = std::atan2(d.m_vTextDir.x, -d.m_vTextDir.y) + t;
        u = {std::cos(a), std::sin(a)};
    }
    const tagDVT2D v = UnitFromTo(d.m_ptFoot2, d.m_ptLine2);
    const double o = Gap(u, v);
    tagDVT2D f;
    ProjectPointOnLine(d.m_ptOrigin, d.m_ptFoot1, d.m_ptFoot2, f);
    const double q = Gap(UnitFromTo(f, d.m_ptOrigin), v);
    if (q <= 1e-6 && s >= 0)
        return;
    const bool positive = (q > 1e-6 && s < 0) || (o <= 1e-6 && s >= 0);
    const double repaired = positive ? std::fabs(s) : -std::fabs(s);
    d.m_dSpan = repaired;
    if (d.m_nDimStyle == 3 || d.m_nDimStyle == 4 || repaired == s)
        return;
    const tagDVT2D c = 0.5 * (d.m_ptDef1 + d.m_ptDef2);
    const bool onFeet = Near(d.m_ptDef1, d.m_ptFoot1) || Near(d.m_ptDef2, d.m_ptFoot2);
    const tagDVT2D m =
        onFeet ? 0.5 * (d.m_ptLine1 + d.m_ptLine2) : 0.5 * (d.m_ptFoot1 + d.m_ptFoot2);
    const tagDVT2D g = UnitFromTo(c, m);
    const double h = VectorLength(c - m);
    d.m_ptOrigin = c + (positive ? h + 1 : h - 1) * g;
}

// Tenths of a degree of the direction, counter-clockwise from +x, 0 … 3600.
int32_t Escapement(tagDVT2D dir)
{
    double a = std::atan2(dir.y, dir.x);
    if (!std::isfinite(a))
        return 0;
    if (a < 0)
        a += 2 * kPi;
    return static_cast<int32_t>(a * (180 / kPi) * 10);
}

// trunc(x + 0.5) as a font size: 0 for what is no size at all, at most
// 32767.
int32_t FontUnits(double x)
{
    const double n = std::trunc(x + 0.5);
    if (!(n > 0))
        return 0;
    return n > 32767 ? 32767 : static_cast<int32_t>(n);
}

// Writes the plain records of the pieces, each through the common header.
class RecordSink final : public PlainPieceSink {
public:
    RecordSink(CKRVDim& dim, ByteStream& file, uint32_t stamp) : dim_(dim), file_(file), v_(stamp)
    {}
    bool Line(tagDVT2D a, tagDVT2D b) override
    {
        CKRVLine line;
        Prepare(line);
        line.start = a;
        line.end = b;
        return Put(line);
    }
    bool Arc(tagDVT2D c, double r, tagDVT2D s, tagDVT2D e) override
    {
        CKRVArc arc;
        Prepare(arc);
        arc.centre = c;
        arc.radius = r;
        arc.start = s;
        arc.end = e;
        return Put(arc);
    }
    bool Circle(tagDVT2D c, double r, bool) override
    {
        CKRVCircle circle;
        Prepare(circle);
        circle.centre = c;
        circle.radius = r;
        return Put(circle);
    }

private:
    template <class E>
    void Prepare(E& e) const
    {
        e.layer = dim_.layer;
        e.pen = dim_.pen;
        e.lineType = 0;
        e.widthClass = dim_.m_nLineWidth;
        e.width = 0.0;
    }
    bool Put(const CKRsVt& e)
    {
        // Without a running index each record carries 1.
        int32_t index = 1;
        if (dim_.m_nOldNextIndex != -1)
            index = dim_.m_nOldNextIndex++;
        return e.WriteCommonPart(file_, v_, index) != 0;
    }

    CKRVDim& dim_;
    ByteStream& file_;
    uint32_t v_;
};

class CountingSink final : public PlainPieceSink {
public:
    bool Line(tagDVT2D, tagDVT2D) override { return ++n, true; }
    bool Arc(tagDVT2D, double, tagDVT2D, tagDVT2D) override { return ++n, true; }
    bool Circle(tagDVT2D, double, bool) override { return ++n, true; }
    int n = 0;
};

} // namespace

// ---------------------------------------------------------------- pieces

bool EmitPlainPieces(const CMxSubEnt& element, PlainPieceSink& sink)
{
    switch (element.GetType()) {
    case kTypeSubLine: {
        const auto& l = static_cast<const CMxSubLine&>(element);
        return sink.Line(l.start, l.end);
    }
    case kTypeSubArc: {
        const auto& a = static_cast<const CMxSubArc&>(element);
        if (!(a.radius > 1e-6))
            return true;
        return a.direction == 0 ? sink.Arc(a.centre, a.radius, a.start, a.end)
                                : sink.Arc(a.centre, a.radius, a.end, a.start);
    }
    case kTypeSubCirc: {
        const auto& c = static_cast<const CMxSubCirc&>(element);
        return !(c.radius > 1e-6) || sink.Circle(c.centre, c.radius, false);
    }
    case kTypeSubTerm: {
        const auto& t = static_cast<const CKMxSubTerm&>(element);
        switch (t.kind) {
        case 1:
            if (!(PointDistance(t.points[0], t.points[1]) > 1e-6))
                return true;
            return sink.Line(t.points[0], t.points[1]) && sink.Line(t.points[0], t.points[2]);
        case 2:
            return !(PointDistance(t.points[0], t.points[1]) > 1e-6) ||
                   sink.Line(t.points[0], t.points[1]);
        case 3:
        case 4: return !(t.radius > 1e-6) || sink.Circle(t.points[0], t.radius, t.kind == 4);
        default: return true;
        }
    }
    case kTypeSubPoly: {
        const auto& p = static_cast<const CKMxSubPoly&>(element);
        for (size_t i = 1; i < p.points.size(); ++i)
            if (!sink.Line(p.points[i - 1], p.points[i]))
                return false;
        return true;
    }
    default: return true;
    }
}

int CountPlainPieces(const CMxSubEnt& element)
{
    CountingSink count;
    EmitPlainPieces(element, count);
    return count.n;
}

// ---------------------------------------------------------------- blocks

int CMxDimAttr::Write(ByteStream& file) const
{
    uint8_t b[kAttrBlock] = {};
    const uint8_t bytes[10] = {m_bDimFlags,   m_nDimStyle,  m_nDecimals, m_nChainKey,
                               m_nTextPos,    m_nTerm1,     m_nTerm2,    m_nLeaderTerm,
                               m_nChainState, m_nDigitGroup};
    std::memcpy(b + 8, bytes, sizeof bytes);
    PutU32(b, 18, m_dwTextFlags);
    PutU32(b, 22, static_cast<uint32_t>(m_nUnit));
    PutU32(b, 26, static_cast<uint32_t>(m_nLineWidth));
    return writeBytes(file, b, sizeof b) ? 1 : 0;
}

int CMxDimAttr::Read(ByteStream& file)
{
    uint8_t b[kAttrBlock];
    if (!readBytes(file, b, sizeof b))
        return 0;
    m_bDimFlags = b[8];
    m_nDimStyle = b[9];
    m_nDecimals = b[10];
    m_nChainKey = b[11];
    m_nTextPos = b[12];
    m_nTerm1 = b[13];
    m_nTerm2 = b[14];
    m_nLeaderTerm = b[15];
    m_nChainState = b[16];
    m_nDigitGroup = b[17];
    m_dwTextFlags = GetU32(b, 18);
    m_nUnit = static_cast<int32_t>(GetU32(b, 22));
    m_nLineWidth = static_cast<int32_t>(GetU32(b, 26));
    return 1;
}

int CMxFont::Write(ByteStream& file) const
{
    uint8_t b[kFontBlock] = {};
    PutPoint(b, 8, m_vTextDir);
    PutF64(b, 24, m_dHeight);
    PutF64(b, 32, m_dWidth);
    PutF64(b, 40, m_dYInc);
    PutF64(b, 48, m_dXInc);
    PutF64(b, 56, m_dSlant);
    PutF64(b, 64, m_dExtra1);
    PutF64(b, 72, m_dExtra2);
    b[80] = m_bReserved;
    b[81] = m_nAnchor;
    b[82] = m_bFontFlags;
    b[83] = m_bUnderline;
    PutF64(b, 84, m_dClipFactor);
    PutU32(b, 92, static_cast<uint32_t>(m_nFontIndex));
    PutPoint(b, 96, m_vTextRot);
    return writeBytes(file, b, sizeof b) ? 1 : 0;
}

int CMxFont::Read(ByteStream& file)
{
    uint8_t b[kFontBlock];
    if (!readBytes(file, b, sizeof b))
        return 0;
    m_vTextDir = GetPoint(b, 8);
    m_dHeight = GetF64(b, 24);
    m_dWidth = GetF64(b, 32);
    m_dYInc = GetF64(b, 40);
    m_dXInc = GetF64(b, 48);
    m_dSlant = GetF64(b, 56);
    m_dExtra1 = GetF64(b, 64);
    m_dExtra2 = GetF64(b, 72);
    m_bReserved = b[80];
    m_nAnchor = b[81];
    m_bFontFlags = b[82];
    m_bUnderline = b[83];
    m_dClipFactor = GetF64(b, 84);
    m_nFontIndex = static_cast<int32_t>(GetU32(b, 92));
    m_vTextRot = GetPoint(b, 96);
    if (!(m_dClipFactor >= 1.0 && m_dClipFactor <= 5.0))
        m_dClipFactor = 1.0;
    if (m_nAnchor == 0 || m_nAnchor > 9)
        m_nAnchor = 1;
    return 1;
}

int CMxStrAttr::Write(ByteStream& file, uint32_t stamp) const
{
    return CMxFont::Write(file) && WriteVersionedString(file, m_strText, stamp) ? 1 : 0;
}

int CMxStrAttr::Read(ByteStream& file, uint32_t stamp)
{
    return CMxFont::Read(file) && ReadVersionedString(file, m_strText, stamp) ? 1 : 0;
}

// ---------------------------------------------------------------- own record

bool CKRVDim::WritesOwnRecord(uint32_t v) const
{
    switch (GetType()) {
    case kTypeDimLinear:
        return v > kLinearPlainUpTo &&
               (v > stamp::kDrawOrder || (m_nDimStyle != 3 && m_nDimStyle != 4));
    case kTypeDimAngular: return v > kAngularPlainUpTo;
    default: return v > kRadialPlainUpTo;
    }
}

int CKRVDim::Write(ByteStream& file, uint32_t v) const
{
    if (!writeU32(file, status) || !WriteKindRecord(file, *this) || !CMxDimAttr::Write(file) ||
        !CMxStrAttr::Write(file, v))
        return 0;
    if (!HasScaleText(*this))
        return 1;
    // Up to the terminator, zeros after it; the last byte is always zero.
    char scale[kScaleBytes] = {};
    std::memcpy(scale, m_szScale, strnlen(m_szScale, kScaleBytes - 1));
    return writeBytes(file, scale, sizeof scale) ? 1 : 0;
}

int CKRVDim::Read(ByteStream& file, uint32_t v)
{
    if (!readU32(file, status) || !ReadKindRecord(file, *this) || !CMxDimAttr::Read(file))
        return 0;
    if (m_nDimStyle > kLastStyle)
        return 0;
    m_nLineWidth = std::clamp(m_nLineWidth, 0, kLastWidthClass);
    if (m_nUnit < 0 || m_nUnit > kLastUnit)
        m_nUnit = 0;
    const int32_t type = GetType();
    // A chained progressive dimension of older files is its second style.
    if (type == kTypeDimLinear && m_nDimStyle == 3 && m_nChainState == 1)
        m_nDimStyle = 4;
    if (!CMxStrAttr::Read(file, v))
        return 0;
    if (HasScaleText(*this)) {
        char scale[kScaleBytes];
        if (!readBytes(file, scale, sizeof scale))
            return 0;
        std::memcpy(m_szScale, scale, sizeof scale);
        m_szScale[kScaleBytes - 1] = '\0';
    }
    if (type == kTypeDimLinear) {
        auto& linear = static_cast<CKRVDiml&>(*this);
        if (std::fabs(linear.m_dSpan) >= 1e-6)
            RepairLinearSpan(linear);
    } else if (type == kTypeDimDiameter && (m_nDimStyle == 16 || m_nDimStyle == 22)) {
        const auto& d = static_cast<const tagDIMD&>(static_cast<CKRVDimd&>(*this));
        (void)SetTextDirections(d.m_ptOnCircle, d.m_ptCentre); // 0 leaves them as read
    }
    return 1;
}

// ---------------------------------------------------------------- plain records

int CKRVDim::CountOldRecords(const CMxSubEnt& element)
{
    return CountPlainPieces(element);
}

int CKRVDim::CountExtraRecords(uint32_t v, CKRsVtGrp& group)
{
    if (WritesOwnRecord(v))
        return 0;
    if (!m_pSubEnts)
        GetExtent(nullptr, &group);
    int n = 0;
    if (m_pSubEnts)
        for (int i = 0; i < m_pSubEnts->Count(); ++i)
            if (const CMxSubEnt* e = m_pSubEnts->At(i))
                n += CountOldRecords(*e);
    // The text record is always written (an empty text shows the value):
    // every dimension then fills the draw-order position it had.
    m_nOldFontIndex = RegisterTextFont();
    return n + 1;
}

int CKRVDim::Write(ByteStream& file, uint32_t v, CKRsVtGrp& group)
{
    // Counting built the pieces; a dimension without any writes its text.
    if (!m_pSubEnts)
        GetExtent(nullptr, &group);
    const bool linear = GetType() == kTypeDimLinear;
    if (linear && v >= kRunningIndexFrom && v <= stamp::kDrawOrder &&
        (m_nDimStyle == 3 || m_nDimStyle == 4))
        m_nOldNextIndex = group.countAtLastWrite;
    if (m_pSubEnts) {
        for (int i = 0; i < m_pSubEnts->Count(); ++i)
            if (const CMxSubEnt* e = m_pSubEnts->At(i))
                if (!WriteOldSubElement(file, v, *e))
                    return 0;
    }
    if (linear && m_nOldNextIndex != -1)
        group.countAtLastWrite = m_nOldNextIndex;
    return WriteOldText(file, v, group);
}

int CKRVDim::WriteOldSubElement(ByteStream& file, uint32_t v, const CMxSubEnt& element)
{
    RecordSink sink(*this, file, v);
    return EmitPlainPieces(element, sink) ? 1 : 0;
}

int CKRVDim::WriteOldLine(ByteStream& file, uint32_t v, tagDVT2D a, tagDVT2D b)
{
    RecordSink sink(*this, file, v);
    return sink.Line(a, b) ? 1 : 0;
}

int CKRVDim::WriteOldText(ByteStream& file, uint32_t v, CKRsVtGrp& group)
{
    CKRVText text;
    text.layer = layer;
    text.pen = pen;
    MakeTextEntity(&group, text);
    text.fontIndex = m_nOldFontIndex;
    const int32_t index = m_nOldNextIndex == -1 ? 1 : m_nOldTextIndex;
    return text.WriteCommonPart(file, v, index);
}

// ---------------------------------------------------------------- texts

void CKRVDim::MakeTextEntity(CKRsVtGrp* group, CKRVText& text)
{
    std::u16string shown;
    BuildDisplayText(group, &shown);
    text.text = shown;
    text.fontIndex = 0;
    text.dir = {m_vTextDir.x, -m_vTextDir.y};
    text.height = m_dHeight;
    text.textWidth = PointDistance(m_ptTextBox[0], m_ptTextBox[1]);
    text.insert = m_ptTextBox[0];
}

void CKRVDim::MakeLeaderTextEntity(CKRsVtGrp* group, CKRVText& text)
{
    MakeTextEntity(group, text);
    const tagDVT2D dir = m_vTextDir, rot = m_vTextRot;
    int32_t count = 0;
    if (const tagDVT2D* points = GetTextStyle(count, nullptr, nullptr))
        RefreshTextDirection(points);
    text.dir = m_vTextRot;
    m_vTextDir = dir;
    m_vTextRot = rot;
}

int32_t CKRVDim::RegisterTextFont() const
{
    const std::u16string face = DimFontFace(m_nFontIndex);
    return FindOrAddFont(LogFontFromDimFont(m_dHeight * 0.05, *this, face));
}

LogFont LogFontFromDimFont(double cell, const CMxFont& font, std::u16string_view face)
{
    LogFont& t = MeasureFontTemplate();
    t.height = -std::max(1, FontUnits(font.m_dHeight / cell));
    t.width = Options().CharWidthOption ? FontUnits(font.m_dWidth / cell) / 2 : 0;
    t.escapement = Escapement(font.m_vTextDir);
    t.weight = (font.m_bFontFlags & 0x01) ? 700 : 400;
    t.italic = (font.m_bFontFlags & 0x02) ? 1 : 0;
    t.setFaceName(face);
    return t;
}

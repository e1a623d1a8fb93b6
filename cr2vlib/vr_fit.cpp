#include "cr2vlib/vr_fit.h"

#include "cr2vlib/vr_db_record.h"

#include <algorithm>
#include <cmath>

namespace {

using Wide = unsigned __int128;

// The thirteen sums of a block unpacked into wide integers, in the order
// n, x, y, xx, yy, xy, xxx, yyy, xxy, xyy, xxxx, yyyy, xxyy.
constexpr int SUM_COUNT = 13;
constexpr int SUM_BITS[SUM_COUNT] = {32, 32, 32, 48, 48, 48, 64, 64, 64, 64, 80, 80, 80};

struct Sums {
    Wide s[SUM_COUNT];
};

Wide words48(uint32_t low, uint16_t high)
{
    return (static_cast<Wide>(high) << 32) | low;
}
Wide words64(const uint32_t w[2])
{
    return (static_cast<Wide>(w[1]) << 32) | w[0];
}
Wide words80(const uint32_t w[2], uint16_t high)
{
    return (static_cast<Wide>(high) << 64) | words64(w);
}

Sums unpack(const V_regres& b)
{
    return Sums{{static_cast<uint32_t>(b.count), b.sumX, b.sumY, words48(b.sumXXLow, b.sumXXHigh),
                 words48(b.sumYYLow, b.sumYYHigh), words48(b.sumXYLow, b.sumXYHigh),
                 words64(b.sumXXX), words64(b.sumYYY), words64(b.sumXXY), words64(b.sumXYY),
                 words80(b.sumXXXX, b.sumXXXXHigh), words80(b.sumYYYY, b.sumYYYYHigh),
                 words80(b.sumXXYY, b.sumXXYYHigh)}};
}

void split64(Wide v, uint32_t w[2])
{
    w[0] = static_cast<uint32_t>(v);
    w[1] = static_cast<uint32_t>(v >> 32);
}

// Each sum wraps at its own width: the carry out of the top word is lost.
void pack(const Sums& sums, V_regres& b)
{
    const Wide* s = sums.s;
    b.count = static_cast<int32_t>(static_cast<uint32_t>(s[0]));
    b.sumX = static_cast<uint32_t>(s[1]);
    b.sumY = static_cast<uint32_t>(s[2]);
    b.sumXXLow = static_cast<uint32_t>(s[3]);
    b.sumXXHigh = static_cast<uint16_t>(s[3] >> 32);
    b.sumYYLow = static_cast<uint32_t>(s[4]);
    b.sumYYHigh = static_cast<uint16_t>(s[4] >> 32);
    b.sumXYLow = static_cast<uint32_t>(s[5]);
    b.sumXYHigh = static_cast<uint16_t>(s[5] >> 32);
    split64(s[6], b.sumXXX);
    split64(s[7], b.sumYYY);
    split64(s[8], b.sumXXY);
    split64(s[9], b.sumXYY);
    split64(s[10], b.sumXXXX);
    b.sumXXXXHigh = static_cast<uint16_t>(s[10] >> 64);
    split64(s[11], b.sumYYYY);
    b.sumYYYYHigh = static_cast<uint16_t>(s[11] >> 64);
    split64(s[12], b.sumXXYY);
    b.sumXXYYHigh = static_cast<uint16_t>(s[12] >> 64);
}

// The terms one point adds to the sums.
Sums pointTerms(uint16_t px, uint16_t py)
{
    const Wide x = px, y = py;
    return Sums{{1, x, y, x * x, y * y, x * y, x * x * x, y * y * y, x * x * y, x * y * y,
                 x * x * x * x, y * y * y * y, x * x * y * y}};
}

double toDouble(Wide v)
{
    return static_cast<double>(static_cast<uint64_t>(v >> 64)) * 18446744073709551616.0 +
           static_cast<double>(static_cast<uint64_t>(v));
}

int32_t roundHalfAway(double v)
{
    return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Mean squared distance f in pixels² to the 16-bit residual code.
int32_t encodeResidual(double f)
{
    if (f < 16384.0)
        return static_cast<int32_t>(
            vrRoundSqrt(static_cast<uint32_t>(std::floor(f * 65536.0 + 0.5))));
    const double whole = std::floor(f + 0.5);
    const uint32_t root =
        whole >= 4294967295.0 ? 65536u : vrRoundSqrt(static_cast<uint32_t>(whole));
    return 65536 - static_cast<int32_t>(std::min(root, 65535u));
}

// The thirteen sums about (a, b), in the order of Sums, by the binomial
// expansion of (x - a)^i (y - b)^j. The arithmetic wraps at 128 bits; the
// centred values themselves are far inside that range.
struct Centred {
    double s[SUM_COUNT];
};

Centred centredSums(const Sums& raw, Wide a, Wide b)
{
    const Wide* r = raw.s;
    const Wide n = r[0], x = r[1], y = r[2], xx = r[3], yy = r[4], xy = r[5];
    const Wide xxx = r[6], yyy = r[7], xxy = r[8], xyy = r[9];
    const Wide xxxx = r[10], yyyy = r[11], xxyy = r[12];
    const Wide a2 = a * a, b2 = b * b, ab = a * b;
    const Wide w[SUM_COUNT] = {
        n,
        x - n * a,
        y - n * b,
        xx - 2 * a * x + n * a2,
        yy - 2 * b * y + n * b2,
        xy - b * x - a * y + n * ab,
        xxx - 3 * a * xx + 3 * a2 * x - n * a2 * a,
        yyy - 3 * b * yy + 3 * b2 * y - n * b2 * b,
        xxy - b * xx - 2 * a * xy + 2 * ab * x + a2 * y - n * a2 * b,
        xyy - a * yy - 2 * b * xy + 2 * ab * y + b2 * x - n * a * b2,
        xxxx - 4 * a * xxx + 6 * a2 * xx - 4 * a2 * a * x + n * a2 * a2,
        yyyy - 4 * b * yyy + 6 * b2 * yy - 4 * b2 * b * y + n * b2 * b2,
        xxyy - 2 * b * xxy + b2 * xx - 2 * a * xyy + 4 * ab * xy - 2 * a * b2 * x + a2 * yy -
            2 * a2 * b * y + n * a2 * b2,
    };
    Centred out;
    for (int i = 0; i < SUM_COUNT; ++i)
        out.s[i] = static_cast<double>(static_cast<__int128>(w[i]));
    return out;
}

} // namespace

uint32_t vrRoundSqrt(uint32_t a)
{
    if (a < 2)
        return a;
    // 64-bit: (a + 1) / 2 and the exact rounding test overflow 32 bits.
    const uint64_t wide = a;
    uint64_t v = (wide + 1) / 2;
    for (;;) {
        const uint64_t next = (v + wide / v) / 2;
        if (next >= v)
            break;
        v = next;
    }
    // √a ≥ v + 0.5 exactly when 100a ≥ (10v + 5)².
    if (100 * wide >= (10 * v + 5) * (10 * v + 5))
        ++v;
    return static_cast<uint32_t>(v);
}

void V_Clear_regres(V_regres* block)
{
    *block = V_regres{};
}

void V_Add_point_regres(V_regres* block, uint16_t x, uint16_t y)
{
    Sums sums = unpack(*block);
    const Sums terms = pointTerms(x, y);
    for (int i = 0; i < SUM_COUNT; ++i)
        sums.s[i] += terms.s[i];
    pack(sums, *block);
}

void V_Add_points_regres(V_regres* block, const uint16_t* xy, int32_t count)
{
    // Each sum wraps at its width when packed; adding first and wrapping
    // once gives the same bits.
    Sums sums = unpack(*block);
    for (int32_t k = 0; k < count; ++k) {
        const Sums terms = pointTerms(xy[2 * k], xy[2 * k + 1]);
        for (int i = 0; i < SUM_COUNT; ++i)
            sums.s[i] += terms.s[i];
    }
    pack(sums, *block);
}

void V_Set_point_regres(uint16_t x, uint16_t y, uint32_t weight, V_regres* block)
{
    Sums sums = pointTerms(x, y);
    for (Wide& s : sums.s)
        s *= weight; // x⁴ × weight needs 92 bits before the 80-bit wrap
    pack(sums, *block);
}

void V_Add_regres(const V_regres* a, const V_regres* b, V_regres* out)
{
    Sums sums = unpack(*a);
    const Sums other = unpack(*b);
    for (int i = 0; i < SUM_COUNT; ++i)
        sums.s[i] += other.s[i];
    pack(sums, *out);
}

void V_Subtract_regres(const V_regres* a, const V_regres* b, V_regres* out)
{
    Sums sums = unpack(*a);
    const Sums other = unpack(*b);
    for (int i = 0; i < SUM_COUNT; ++i) {
        const Wide mask = (static_cast<Wide>(1) << SUM_BITS[i]) - 1;
        sums.s[i] = (sums.s[i] - other.s[i]) & mask; // borrows wrap at the sum's width
    }
    pack(sums, *out);
}

int32_t V_Line_fit_regres(const V_regres* block, int flags, V_fit_result* result)
{
    const Sums s = unpack(*block);
    const uint64_t count = static_cast<uint32_t>(block->count);
    if (count >= 65536)
        return VR_FIT_FAILED;
    const double n = static_cast<double>(count);
    const double sx = toDouble(s.s[1]), sy = toDouble(s.s[2]);
    const double sxx = n * toDouble(s.s[3]) - sx * sx;
    const double syy = n * toDouble(s.s[4]) - sy * sy;
    const double g = 2 * (n * toDouble(s.s[5]) - sx * sy);
    const double d = sxx - syy;
    const double h = std::sqrt(d * d + g * g);

    // Eigenvector of the larger eigenvalue; the first form points to
    // growing x, the second to growing y.
    const double u = d >= 0 ? h + d : g;
    const double v = d >= 0 ? g : h - d;
    if (u == 0 && v == 0) {
        result->centreX = result->centreY = 0;
        result->dirX = result->dirY = 0;
        return VR_FIT_FAILED;
    }
    int64_t iu, iv;
    if (std::fabs(u) >= std::fabs(v)) {
        iu = u < 0 ? -32767 : 32767;
        iv = roundHalfAway(v * 32767.0 / std::fabs(u));
    } else {
        iv = v < 0 ? -32767 : 32767;
        iu = roundHalfAway(u * 32767.0 / std::fabs(v));
    }
    const int64_t norm = vrRoundSqrt(static_cast<uint32_t>(iu * iu + iv * iv));
    const auto unit = [norm](int64_t c) {
        const int64_t scaled = 32767 * c;
        return static_cast<int16_t>((scaled + (scaled < 0 ? -(norm / 2) : norm / 2)) / norm);
    };
    result->dirX = unit(iu);
    result->dirY = unit(iv);

    // 1024 Σx reaches 2^41 at 65535 points of x = 32767.
    const uint64_t scale = (flags & VR_FIT_FINE_UNITS) ? 1024 : 1;
    const uint64_t half = count / 2;
    result->centreX = static_cast<int32_t>((scale * static_cast<uint64_t>(s.s[1]) + half) / count);
    result->centreY = static_cast<int32_t>((scale * static_cast<uint64_t>(s.s[2]) + half) / count);

    if (!(flags & VR_FIT_RESIDUAL))
        return 0;
    const double f = std::max(0.0, sxx + syy - h) / (2 * n * n);
    return encodeResidual(f);
}

int32_t V_Circle_fit_regres(const V_regres* block, int flags, V_fit_result* result)
{
    const uint64_t count = static_cast<uint32_t>(block->count);
    if (count > 65535)
        return VR_FIT_FAILED;
    // The fit runs about the whole pixel (a, b) nearest the mean, so that
    // the differences it takes stay small for a small circle far from the
    // origin; the shift is exact and adds back to the centre.
    const Sums raw = unpack(*block);
    const Wide half = count / 2;
    const Wide a = count ? std::min<Wide>((raw.s[1] + half) / count, 65535) : 0;
    const Wide b = count ? std::min<Wide>((raw.s[2] + half) / count, 65535) : 0;
    const Centred s = centredSums(raw, a, b);
    const double n = static_cast<double>(count);
    const double sx = s.s[1], sy = s.s[2];
    const double sx2 = s.s[3], sy2 = s.s[4], sxy = s.s[5];
    const double sx3 = s.s[6], sy3 = s.s[7];
    const double sx2y = s.s[8], sxy2 = s.s[9];
    const double sx4 = s.s[10], sy4 = s.s[11], sx2y2 = s.s[12];

    const double sz = sx2 + sy2, sxz = sx3 + sxy2, syz = sx2y + sy3;
    const double cxx = n * sx2 - sx * sx;
    const double cyy = n * sy2 - sy * sy;
    const double cxy = n * sxy - sx * sy;
    const double cxz = n * sxz - sz * sx;
    const double cyz = n * syz - sz * sy;
    const double det = 2 * (cxy * cxy - cxx * cyy);
    if (det == 0) {
        result->centreX = result->centreY = result->radius = 0;
        return VR_FIT_FAILED;
    }
    const double cx = (cyz * cxy - cxz * cyy) / det;
    const double cy = (cxz * cxy - cyz * cxx) / det;
    const double e = sz - 2 * (cy * sy + cx * sx);
    const double r2 = std::fabs(cx * cx + cy * cy + e / n);
    const double centreX = cx + static_cast<double>(a), centreY = cy + static_cast<double>(b);

    // n² / r² < 0.001904: a radius above about 22.9 times the point count
    // is too flat to be told from a line.
    if (n * n < 0.001904 * r2)
        return VR_FIT_FAILED;
    if (r2 > 1073676289.0) {
        result->centreX = result->centreY = result->radius = 0;
        return VR_FIT_FAILED;
    }
    if (flags & VR_FIT_FINE_UNITS) {
        result->centreX = roundHalfAway(centreX * 1024);
        result->centreY = roundHalfAway(centreY * 1024);
        result->radius = roundHalfAway(std::sqrt(r2) * 1024);
    } else {
        result->centreX = roundHalfAway(centreX);
        result->centreY = roundHalfAway(centreY);
        result->radius =
            static_cast<int32_t>(vrRoundSqrt(static_cast<uint32_t>(std::floor(r2 + 0.5))));
    }

    if (!(flags & VR_FIT_RESIDUAL))
        return 0;
    // Σ(dᵢ² − r²)² from the sums; (d² − r²)² ≈ 4r²(d − r)² near the circle.
    const double sz2 = sx4 + sy4 + 2 * sx2y2;
    const double c = sz2 +
                     4 * ((cx * sxy + cy * sy2 - syz) * cy + (cy * sxy + cx * sx2 - sxz) * cx) -
                     (e / n) * e;
    const double f = r2 > 0 ? std::max(0.0, c) / (4 * r2 * n) : 0.0;
    return encodeResidual(f);
}

bool vrStraightAgainstCircle(const V_regres* own, double chord, double radius)
{
    const double half = chord / 2;
    const double sagitta =
        half >= radius ? radius : radius - std::sqrt(radius * radius - half * half);
    if (sagitta < 1.5 || chord < 8)
        return false;
    V_fit_result line{};
    return V_Line_fit_regres(own, VR_FIT_RESIDUAL, &line) < 0.15 * sagitta * 256;
}

#include "geometry/scale_ratio.h"

#include "platform/c_numbers.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kTolerance = 1e-5;
constexpr double kOffset = 5e-6;
constexpr int kSearch = 100000;

std::u16string widen(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

std::u16string ratio(double a, double b)
{
    char buf[64];
    (void)std::snprintf(buf, sizeof buf, "%d/%d", static_cast<int>(a), static_cast<int>(b));
    return widen(buf);
}

// A whole number that "%d" shows as it is.
bool fitsInt(double v)
{
    return v <= std::numeric_limits<int>::max();
}

} // namespace

std::u16string FormatScaleRatio(double x)
{
    if (x < 0 || std::isnan(x))
        return {};
    // Counts the terms of the fraction would not print go to "%g".
    if (x > 1) {
        const double c = std::trunc(x + kOffset);
        if (fitsInt(c) && std::fabs(x + kOffset - c) < kTolerance)
            return ratio(c, 1);
        for (int i = 2; i <= kSearch; ++i) {
            const double d = std::trunc(i * x + kOffset);
            if (!fitsInt(d))
                break;
            if (std::fabs(i * x + kOffset - d) < kTolerance)
                return ratio(d, i);
        }
    } else if (x > 0) {
        const double c = std::trunc(1 / x + kOffset);
        if (fitsInt(c) && std::fabs(1 / x + kOffset - c) < kTolerance)
            return ratio(1, c);
        for (int i = 2; i <= kSearch; ++i) {
            const double d = std::trunc(i / x + kOffset);
            if (!fitsInt(d))
                break;
            if (std::fabs(i / x + kOffset - d) < kTolerance)
                return ratio(i, d);
        }
    }
    char buf[64];
    (void)snprintfC(buf, sizeof buf, "%g", x);
    return widen(buf);
}

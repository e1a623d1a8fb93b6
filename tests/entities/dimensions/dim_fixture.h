// Dimensions with hand-placed points for the value and text tests, and a
// fixture that puts the option values back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "environment/option_values.h"

class DimTest : public ::testing::Test {
protected:
    void SetUp() override { ResetOptionValues(); }
    void TearDown() override { ResetOptionValues(); }
    CKRsVtGrp doc; // stands for the document the dimension lives in
};

// A linear dimension of style `style` measuring `length` along x.
inline std::unique_ptr<CKRVDiml> MakeLinear(double length, int decimals = 2, int style = 0)
{
    auto d = std::make_unique<CKRVDiml>();
    d->m_nDimStyle = static_cast<uint8_t>(style);
    d->m_nDecimals = static_cast<uint8_t>(decimals);
    d->m_ptDef1 = {0, 0};
    d->m_ptDef2 = {length, 0};
    d->m_ptFoot1 = {0, 0};
    d->m_ptFoot2 = {length, 0};
    d->m_ptOrigin = {0, 0};
    return d;
}

inline void SetLength(CKRVDiml& d, double length)
{
    d.m_ptDef2 = {length, 0};
    d.m_ptFoot2 = {length, 0};
}

// A radius-class dimension (styles 10 … 23) whose P0–P1 distance is r.
inline std::unique_ptr<CKRVDimr> MakeRadial(double r, int style, int decimals)
{
    auto d = std::make_unique<CKRVDimr>();
    d->m_nDimStyle = static_cast<uint8_t>(style);
    d->m_nDecimals = static_cast<uint8_t>(decimals);
    d->m_ptCentre = {0, 0};
    d->m_ptOnCircle = {r, 0};
    return d;
}

// An angular dimension about the origin from arm 2 on the x axis to arm 1
// at `degrees`.
inline std::unique_ptr<CKRVDima> MakeAngular(double degrees, int decimals, int style = 8)
{
    auto d = std::make_unique<CKRVDima>();
    d->m_nDimStyle = static_cast<uint8_t>(style);
    d->m_nDecimals = static_cast<uint8_t>(decimals);
    const double a = degrees * std::acos(-1.0) / 180.0;
    d->m_ptVertex = {0, 0};
    d->m_ptArm1 = {10 * std::cos(a), 10 * std::sin(a)};
    d->m_ptArm2 = {10, 0};
    return d;
}

inline void SetScale(CKRVDim& d, const char* text)
{
    std::memset(d.m_szScale, 0, sizeof d.m_szScale);
    std::strncpy(d.m_szScale, text, sizeof d.m_szScale - 1);
}

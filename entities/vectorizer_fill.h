// Steps shared by the kinds' SetFromVectorizer (vectorizer_fill.cpp).
#pragma once

#include <cstdint>

#include "entities/rsvt.h"

// Half a pixel in 1/1024 pixel: from a pixel's centre to its corner.
constexpr double kHalfPixel = 512;

tagDVT2D scaled(const int32_t* xy, const VectorizerScale& scale);

// Every body ends here: the entity goes on the active layer in its colour.
int putOnActiveLayer(CKRsVt& entity);

int32_t widthClassOf(double mm);

// Steps shared by the kinds' SetFromVectorizer (vectorizer_fill.cpp).
#pragma once

#include <cstdint>

#include "entities/rsvt.h"

tagDVT2D scaled(const int32_t* xy, const VectorizerScale& scale);

// Every body ends here: the entity goes on the active layer in its colour.
int putOnActiveLayer(CKRsVt& entity);

int32_t widthClassOf(double mm);

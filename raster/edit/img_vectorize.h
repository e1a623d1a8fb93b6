// Raster to vector from an image layer: the three conversion commands of
// CKImgLayer (img_layer.h) and the receiver that turns each result of the
// conversion into an entity.
//
//   VectorizeReceiver        the receiver's module state
//   ReceiveVectorizerResult  one result -> one entity in the target group
//   ContourWidthTable        the width table a contour conversion is sent
//   RoundSixDecimals         a value as "%.6f" prints it
//   ConversionFailed         whether the last conversion command failed
//
// The receiver converts 1/1024 pixel into millimetres with the scales the
// last command took from its layer's resolution; the entity kinds fill
// themselves (CKRsVt::SetFromVectorizer). Lines longer than the "CnvModLen"
// option within "CnvModAng" degrees of the axes are straightened when the
// "CnvModFlg" option is on (drawing mode only).
//
// One conversion at a time: the receiver's state is module-wide.
#pragma once

#include "entities/rsvt.h"

#include <cstdint>

class CKRsVtGrp;

struct VectorizeReceiver {
    CKRsVtGrp* target = nullptr; // set only while a conversion runs
    int32_t nothingReceived = 0; // 1 until the first result arrives
    int32_t status = 0;          // the last conversion command's
    VectorizerScale scale;       // 1/1024 pixel per mm, from the last command
};

VectorizeReceiver& vectorizeReceiver();

// What the user is told when a conversion fails.
inline constexpr char16_t kCannotConvert[] = u"ラスタをベクトルに変換できませんでした";

// True when the last conversion command ended in an error (an internal
// error of the vectorizer, memory), not when it merely found nothing.
bool ConversionFailed();

// Result kinds the receiver knows: 1 line, 2 arc, 3 circle, 4 filled
// triangle (no entity), 5 contour polyline (data are doubles).
// 1 when an entity was appended.
int ReceiveVectorizerResult(int32_t kind, const void* data);

// The conversion settings VectorizeLayer can take instead of the options:
// lengths in pixels at the conversion resolution.
struct VectorizeFileSettings {
    int32_t mode = 0; // 1 contour
    int32_t smooth = 5;
    double maxLineWidth = 0;
    int32_t type = 0; // 3: the layer widths are the contour widths
    double layerWidths[16] = {};
    double resolution = 200;
};

// The 16 widths in mm a contour conversion is sent. Without settings, or
// with a type other than 3, the pen widths in force; with type 3 the
// layer widths 1, 3, … 15 followed by 2, 4, … 16, each converted to mm
// at the conversion resolution. The contour conversion reads the first
// eight.
void ContourWidthTable(const VectorizeFileSettings* settings, double (&widths)[16]);

double RoundSixDecimals(double value);

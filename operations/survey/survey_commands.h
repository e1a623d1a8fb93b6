// The commands of the scale and the survey frame.
//
//   ScaleSetting      33813: in survey mode "座標管理", whose pointing
//                     aids start VCKOpMeasureSur; else "尺度の設定", whose
//                     "測定" starts VCKOpMeasure
//   GridCorrection    33765: "座標管理", then grid spacing, survey grid
//                     and grid points, until the grid input starts
//   UpdateGridCorrection  enabled in survey mode and raster selection mode
//                     over an active layer with an image; checked while
//                     current
#pragma once

#include "document/doc_operations.h"

class COpCmdManager;

void ScaleSetting(COpCmdManager& manager);
void GridCorrection(COpCmdManager& manager);
DocumentOperations::CommandUpdate UpdateGridCorrection(COpCmdManager& manager);

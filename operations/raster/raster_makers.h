// The raster editing operations this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> RasterOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// its operations.
std::span<const FactoryRow> RasterFactoryTable();

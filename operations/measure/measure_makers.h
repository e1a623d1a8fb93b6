// The measuring and view-copy operations this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> MeasureOperationMakers();
// The factory table with only these makers: the measuring operations
// standing alone, as this folder's tests drive them.
std::span<const FactoryRow> MeasureFactoryTable();

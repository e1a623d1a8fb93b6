// The polyline operations this folder builds (vertex editing, explode, heights), by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> PolylineOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// its operations.
std::span<const FactoryRow> PolylineFactoryTable();

// The DXF append operation this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> DxfinOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// its operation.
std::span<const FactoryRow> DxfinFactoryTable();

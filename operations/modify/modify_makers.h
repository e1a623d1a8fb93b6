// The editing operations this folder builds (corners, join, offset), by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> ModifyOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// its operations.
std::span<const FactoryRow> ModifyFactoryTable();

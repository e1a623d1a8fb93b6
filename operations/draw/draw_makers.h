// The drawing operations this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> DrawOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// the drawing operations.
std::span<const FactoryRow> DrawFactoryTable();

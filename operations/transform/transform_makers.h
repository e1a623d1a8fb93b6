// The transform operations this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> TransformOperationMakers();
// The factory table with only these makers: the transform operations
// standing alone, as this folder's tests drive them.
std::span<const FactoryRow> TransformFactoryTable();

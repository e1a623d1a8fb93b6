// The selection operations this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> SelectOperationMakers();
// The factory table with only these makers: the selection operations
// standing alone, as this folder's tests drive them.
std::span<const FactoryRow> SelectFactoryTable();

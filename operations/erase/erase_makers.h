// The erase operations this folder builds (partial and section erase), by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> EraseOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// its operations.
std::span<const FactoryRow> EraseFactoryTable();

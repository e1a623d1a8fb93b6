// The end-point operations this folder builds (move, stretch, right angle), by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> EndpointOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// its operations.
std::span<const FactoryRow> EndpointFactoryTable();

// The recognition operations this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> RecognizeOperationMakers();
// The factory table with only these makers, as this folder's tests drive
// the operations.
std::span<const FactoryRow> RecognizeFactoryTable();

// The transform operations this folder builds, by class name.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> TransformOperationMakers();

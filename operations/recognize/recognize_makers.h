// The makers of the recognition operations, for the program's factory.
#pragma once

#include <span>

#include "operations/op_factory.h"

std::span<const OperationMaker> RecognizeOperationMakers();

#include "geometry/pick_tolerance.h"

double TraceTolerance = 1.0;

#include "wide_helper.cpp"
#include "narrow_caller.cpp"

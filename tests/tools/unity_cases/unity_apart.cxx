#include "wide_helper.cpp"
#include "apart.cpp"

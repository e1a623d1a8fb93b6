#include "using_maker.cpp"
#include "apart.cpp"

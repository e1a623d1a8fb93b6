#include "macro_maker.cpp"
#include "macro_user.cpp"

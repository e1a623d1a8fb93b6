// Alone, the macro is not defined here.
#ifdef TM_CASE_SCALE
int scaleSeen = 1;
#else
int scaleSeen = 0;
#endif

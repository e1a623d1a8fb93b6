// Defines a macro for its own lines and leaves it defined.
#define TM_CASE_SCALE 3

int scaled(int v)
{
    return v * TM_CASE_SCALE;
}

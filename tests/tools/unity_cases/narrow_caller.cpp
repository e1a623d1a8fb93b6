// Its own helper takes an int: alone, half(x) truncates x first. After
// wide_helper.cpp in one unit the call would go to that file's helper.
namespace {

int half(int v)
{
    return v / 2;
}

} // namespace

int narrowHalf(double x)
{
    return static_cast<int>(half(x));
}

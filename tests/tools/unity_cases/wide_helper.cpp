// A file-local helper on doubles.
namespace {

double half(double v)
{
    return v / 2;
}

} // namespace

double wideHalf(double v)
{
    return half(v);
}

// A helper of a name of its own sits well beside any neighbour.
namespace {

int quarter(int v)
{
    return v / 4;
}

} // namespace

int apartQuarter(int v)
{
    return quarter(v);
}

// A using-directive at file scope.
namespace cases {
int pick(int v)
{
    return v;
}
} // namespace cases

using namespace cases;

int usePick()
{
    return pick(1);
}

#include "tests/support/rename_watch.h"

#include <cstdio>
#include <dlfcn.h>

namespace {

RenameWatch* active = nullptr;

} // namespace

struct RenameWatchAccess {
    static void Run(const char* from, const char* to)
    {
        RenameWatch* watch = active;
        if (!watch)
            return;
        active = nullptr; // a check that renames is not watched itself
        ++watch->calls_;
        watch->check_(from, to);
        active = watch;
    }
};

RenameWatch::RenameWatch(Check check) : check_(std::move(check))
{
    active = this;
}

RenameWatch::~RenameWatch()
{
    active = nullptr;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    using Rename = int (*)(const char*, const char*);
    static const Rename next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    RenameWatchAccess::Run(from, to);
    return next(from, to);
}

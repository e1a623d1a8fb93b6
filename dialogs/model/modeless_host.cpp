/*
 * Keeps a pointer to the one installed host, which it does not own, and falls back to a static
 * headless host while none is installed.
 */
#include "dialogs/model/modeless_host.h"

ModelessDialog::~ModelessDialog() = default;

namespace {

ModelessHost*& installed()
{
    static ModelessHost* host = nullptr;
    return host;
}

} // namespace

ModelessHost& modelessHost()
{
    static HeadlessModelessHost headless;
    ModelessHost* host = installed();
    return host ? *host : headless;
}

ModelessHost* installModelessHost(ModelessHost* host)
{
    ModelessHost* previous = installed();
    installed() = host;
    return previous;
}

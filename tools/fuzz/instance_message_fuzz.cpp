// The message a later start hands to the running instance, as arbitrary
// bytes arriving: the decoder must end in Incomplete, Refused or Complete
// without a crash, take no more than it was given, and a complete message
// must be exactly the encoding of the arguments it gave.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/instance_message.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t used = 0;
    std::vector<std::string> arguments;
    switch (DecodeInstanceMessage(bytes, &used, &arguments)) {
    case InstanceMessage::Incomplete:
        Check(size < 4 || size - 4 < (uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 |
                                      uint32_t(data[2]) << 8 | data[3]));
        break;
    case InstanceMessage::Refused: break;
    case InstanceMessage::Complete:
        Check(used >= 4 && used <= size && used - 4 <= kLargestInstanceMessage);
        Check(EncodeInstanceMessage(arguments) == bytes.substr(0, used));
        break;
    }
    return 0;
}

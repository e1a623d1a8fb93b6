// The BMP reader of the file dialog's folder pictures on arbitrary bytes:
// nothing may crash or read outside the input, and a picture read has the
// size its header gives.
#include "dialogs/model/file_dialog_new.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto picture = ReadBmpPicture(bytes)) {
        if (picture->Empty() ||
            picture->pixels.size() != size_t(picture->width) * size_t(picture->height))
            __builtin_trap();
    }
    return 0;
}

// BMP writer: a 14-byte file header ("BM", file size = image size + 62,
// data offset 62), the DIB header and its two palette entries unchanged,
// then the image-size bytes of pixel rows unchanged.
#include "raster/io/app_writers/bmp_writer.h"

#include <cstdio>

#include "platform/ui.h"

int WriteBmpFile(const std::filesystem::path& path, const BitmapInfoHeader* header, const uint8_t* pixels) {
    auto fail = [&](FILE* f) {
        if (f) {
            fclose(f);
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        ui().messageBox(u"ファイルを保存することができません", u"", MessageButtons::Ok, MessageIcon::Error);
        return 0;
    };
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return fail(nullptr);
    const uint32_t fileSize = header->sizeImage + 62;
    const uint8_t fileHeader[14] = {'B', 'M',
                                    static_cast<uint8_t>(fileSize), static_cast<uint8_t>(fileSize >> 8),
                                    static_cast<uint8_t>(fileSize >> 16), static_cast<uint8_t>(fileSize >> 24),
                                    0, 0, 0, 0, 62, 0, 0, 0};
    if (fwrite(fileHeader, 1, 14, f) != 14) return fail(f);
    if (fwrite(header, 1, 48, f) != 48) return fail(f);  // header and two palette entries
    if (header->sizeImage && fwrite(pixels, 1, header->sizeImage, f) != header->sizeImage) return fail(f);
    if (fclose(f) != 0) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return fail(nullptr);
    }
    return 1;
}

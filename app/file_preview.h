// The preview of a document or raster file for the program's file dialog.
//
//   RenderFilePreview  the file opened as a hidden document that asks
//                      nothing, its whole drawing fitted into a picture of
//                      the given size on the drawing background, then
//                      closed; an empty picture when it does not open.
//                      Of a PDF the first page alone is converted, at a
//                      coarse resolution.
//                      A DXF file is drawn by the reader's thumbnail (black
//                      on white) through a bitmap in a private temporary
//                      folder that goes at once.
//
// The open touches neither the recent-file list nor the active document,
// and no message of the open reaches the user.
#pragma once

#include <cstdint>
#include <filesystem>

#include "dialogs/model/dialog_picture.h"

DialogPicture RenderFilePreview(const std::filesystem::path& path, int32_t width, int32_t height);

// The toolbar icons: one drawing per command of the toolbar image strips,
// kept as SVG in the program's resources (":/icons/<name>.svg", the names
// of CommandImages) and rendered at whatever size a bar asks for.
//
//   CommandIcon      the icon of a command, a null icon for a command
//                    without a toolbar image
//   CommandImageIds  the commands of the image strips, in image order:
//                    image i belongs to the i-th
//
// Each size is drawn from the SVG, not scaled from another size, so the
// 16, 24, 32 and 48 pixel images and their double-density forms are all
// sharp. The disabled image is the normal one in grey at reduced opacity.
#pragma once

#include <QIcon>
#include <cstdint>
#include <span>

QIcon CommandIcon(uint32_t command);
std::span<const uint32_t> CommandImageIds();

// The user images: the pictures a button may take in place of its
// command's own image (the customization's appearance dialog offers them).
// They are drawn, not loaded: simple shapes in a few colours, so that every
// size of the toolbars gets a sharp one.
//
//   ToolbarUserImageCount  how many there are
//   ToolbarUserImage       image `index`; a null icon for an index outside
#pragma once

#include <cstdint>

#include <QIcon>

int32_t ToolbarUserImageCount();
QIcon ToolbarUserImage(int32_t index);

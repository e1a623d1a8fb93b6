// Owning handles for the pictures a test makes: a failing assertion leaves
// the test early, and the handle still frees its picture.
//
//   PictureHandle     a tiled picture (TPicture, also the image of the rast
//                     interface), freed with FreeTPicture
//   RunPictureHandle  a run picture (PPicture), freed with FreePPicture
//   replacedBy        keeps a handle on the picture of an in-place operation
#pragma once

#include "raster/picture/run_picture.h"
#include "raster/picture/tpicture.h"

#include <memory>

struct TPictureFree {
    void operator()(TPicture* picture) const { FreeTPicture(picture); }
};
using PictureHandle = std::unique_ptr<TPicture, TPictureFree>;

struct PPictureFree {
    void operator()(PPicture* picture) const { FreePPicture(picture); }
};
using RunPictureHandle = std::unique_ptr<PPicture, PPictureFree>;

// An operation that works in place (copy flag 0) gives back its picture, or
// a new one after freeing the one it was given, or null with the picture
// left as it was: the handle then owns whatever the picture is now. Returns
// the operation's result.
inline TPicture* replacedBy(PictureHandle& picture, TPicture* result)
{
    if (result) {
        (void)picture.release();
        picture.reset(result);
    }
    return result;
}

// A dialog's picture (dialogs/model/dialog_picture.h) as Qt shows it.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "dialogs/model/dialog_picture.h"

inline QImage FacePicture(const DialogPicture& picture)
{
    if (picture.Empty())
        return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            image.setPixel(x, y, 0xFF000000u | picture.At(x, y));
    return image;
}

// A frame that shows `image` stretched into it, one pixel inside its edge.
inline QLabel* NewPictureFrame(QWidget* parent, const QImage& image, int width, int height,
                               const char* name)
{
    auto* frame = new QLabel(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::Box);
    frame->setFixedSize(width, height);
    if (!image.isNull())
        frame->setPixmap(QPixmap::fromImage(image.scaled(width - 2, height - 2)));
    return frame;
}

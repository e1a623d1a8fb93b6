/*
 * Finds the SVG that belongs to a command number and wraps it in an icon engine that draws on
 * demand. When Qt paints the icon, paint turns the rectangle into device pixels and goes through
 * pixmap, which answers from QPixmapCache or renders, greys a disabled image and stores the
 * result. The cache is shared by the whole program, so its key has to carry whatever changes the
 * pixels.
 */
#include "app/icons/command_icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>
#include <vector>

#include "resources/command_table.h"

namespace {

// Renders one SVG at the size asked for; the clones share the parsed
// drawing.
class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(const QString& path)
        : path_(path), renderer_(std::make_shared<QSvgRenderer>(path))
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The pixmap is asked for in device pixels and then tagged with the ratio: a 24 x 24
        // rectangle at ratio 2 is rendered at 48 x 48 and still covers 24 x 24.
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // Returning here also keeps a drawing that failed to load out of the cache.
        if (size.isEmpty() || !renderer_->isValid())
            return QPixmap();
        const bool disabled = mode == QIcon::Disabled;
        // Only the disabled look differs, so the normal, active and selected modes share one
        // entry, as do the on and off states.
        const QString key = QStringLiteral("tm_icon:%1:%2x%3:%4")
                                .arg(path_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(disabled ? 1 : 0);
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is converted or copied below.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            renderer_->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        if (disabled)
            image = greyed(image);
        pm = QPixmap::fromImage(image);
        QPixmapCache::insert(key, pm);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QString key() const override { return QStringLiteral("TmSvgIcon"); }
    QIconEngine* clone() const override { return new SvgIconEngine(*this); }
    bool isNull() override { return !renderer_->isValid(); }

private:
    // Grey at 40 % opacity: what a disabled button shows.
    static QImage greyed(const QImage& source)
    {
        // Without premultiplied alpha the colour channels hold their full values, so the opacity
        // can be lowered without rescaling them.
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int g = qGray(line[x]);
                const int a = qAlpha(line[x]);
                // Integer arithmetic takes alpha 255 to 102, but 1 and 2 to 0; the lower bound of
                // 1 keeps such faint pixels, while fully transparent ones stay at 0.
                line[x] = qRgba(g, g, g, a ? std::max(1, a * 2 / 5) : 0);
            }
        }
        return image;
    }

    QString path_;
    std::shared_ptr<QSvgRenderer> renderer_;
};

} // namespace

QIcon CommandIcon(uint32_t command)
{
    for (const CommandImage& image : CommandImages())
        if (image.command == command) {
            const QString name =
                QString::fromUtf16(image.name.data(), qsizetype(image.name.size()));
            // The QIcon takes ownership of the engine.
            return QIcon(new SvgIconEngine(QStringLiteral(":/icons/%1.svg").arg(name)));
        }
    return QIcon();
}

std::span<const uint32_t> CommandImageIds()
{
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<uint32_t> ids = [] {
        std::vector<uint32_t> v;
        for (const CommandImage& image : CommandImages())
            v.push_back(image.command);
        return v;
    }();
    return ids;
}

// WindowIconEngine: the build's pixels where it rendered the size, else the SVG's own rendering.
#include "app/WindowIconEngine.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

namespace {
const QString Svg = QStringLiteral(":/qx580.svg");
// app/CMakeLists.txt renders the SVG into these, one a size, premultiplied ARGB as it lies in memory.
QString pixelsFor(const QSize& size) { return QStringLiteral(":/icon/qx580-%1.argb").arg(size.width()); }
} // namespace

QIcon WindowIconEngine::icon() { return QIcon(new WindowIconEngine); }

QPixmap WindowIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    // The build holds the SVG's normal look only; the SVG's engine makes the other modes from it itself.
    if (mode == QIcon::Normal && size.width() == size.height()) {
        const QResource pixels(pixelsFor(size));
        if (pixels.isValid() && pixels.compressionAlgorithm() == QResource::NoCompression &&
            pixels.size() == qint64(size.width()) * size.height() * 4)
            return QPixmap::fromImage(QImage(pixels.data(), size.width(), size.height(), size.width() * 4,
                                             QImage::Format_ARGB32_Premultiplied));
    }
    return svg().pixmap(size, 1.0, mode, state);
}

void WindowIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    svg().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize WindowIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return svg().actualSize(size, mode, state);
}

QIconEngine* WindowIconEngine::clone() const { return new WindowIconEngine; }

const QIcon& WindowIconEngine::svg()
{
    if (!svg_)
        svg_.emplace(Svg);
    return *svg_;
}

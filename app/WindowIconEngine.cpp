// WindowIconEngine: a PNG where the build rendered the size, else the SVG's own rendering.
#include "app/WindowIconEngine.h"

#include <QFile>
#include <QPixmap>

namespace {
const QString Svg = QStringLiteral(":/qx580.svg");
// app/CMakeLists.txt renders the SVG into these, one a size.
QString pngFor(const QSize& size) { return QStringLiteral(":/icon/qx580-%1.png").arg(size.width()); }
} // namespace

QIcon WindowIconEngine::icon() { return QIcon(new WindowIconEngine); }

QPixmap WindowIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    // The PNG holds the SVG's normal look only; the SVG's engine makes the other modes from it itself.
    if (mode == QIcon::Normal && size.width() == size.height()) {
        const QString png = pngFor(size);
        if (QFile::exists(png))
            return QPixmap(png);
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

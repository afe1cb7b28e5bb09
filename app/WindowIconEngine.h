// WindowIconEngine: the window icon from pixels rendered from its SVG at build time, at the sizes the
// window system asks for, and from the SVG itself at any other size. Like the SVG's own engine it names
// no sizes of its own (QIconEngine's availableSizes), so the window system asks for the ones it always does.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <optional>

class WindowIconEngine final : public QIconEngine {
public:
    // The icon that the window and its boxes show.
    static QIcon icon();

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    const QIcon& svg();

    std::optional<QIcon> svg_; // loaded at the first size that the build did not render
};

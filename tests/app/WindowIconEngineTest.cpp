// WindowIconEngine against the SVG's own icon engine: the same pixels at every size and pixel ratio,
// from the build's pixels or from the SVG, and the same sizes named, so the window system asks for the same.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>

#include "app/WindowIconEngine.h"

namespace {

QImage pixels(const QIcon& icon, int size, qreal ratio, QIcon::Mode mode)
{
    // as the window system receives them
    return icon.pixmap(QSize(size, size), ratio, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(WindowIconEngine, ThePixelsOfTheSvgAtEverySizeAndRatio)
{
    for (const int size : {16, 32, 64, 128, 256})
        EXPECT_TRUE(QResource(QString(":/icon/qx580-%1.argb").arg(size)).isValid()) << "the build renders " << size << " px";
    const QIcon ours = WindowIconEngine::icon();
    const QIcon svg(":/qx580.svg");
    struct Row {
        int size;
        qreal ratio;
        QIcon::Mode mode;
    };
    const Row rows[] = {
        {16, 1.0, QIcon::Normal},  {32, 1.0, QIcon::Normal},   {64, 1.0, QIcon::Normal},
        {128, 1.0, QIcon::Normal}, {16, 2.0, QIcon::Normal},   {128, 2.0, QIcon::Normal}, // from the build
        {16, 1.5, QIcon::Normal},  {48, 1.0, QIcon::Normal},   {128, 3.0, QIcon::Normal}, // from the SVG
        {32, 1.0, QIcon::Disabled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.size << " px at ratio " << row.ratio << " mode " << row.mode);
        const QImage image = pixels(ours, row.size, row.ratio, row.mode);
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image, pixels(svg, row.size, row.ratio, row.mode));
    }
    EXPECT_EQ(ours.availableSizes(), svg.availableSizes());
}

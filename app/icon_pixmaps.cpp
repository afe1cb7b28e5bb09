// icon_pixmaps: at build time, renders the window icon's SVG with the same icon engine that would draw it
// at run time, one file a size of the pixels as they lie in memory, so that the window shows the sizes it
// always asks for without loading the SVG, its renderer, its font or an image decoder.
// Usage: icon_pixmaps SVG OUTPUT-FOLDER SIZE...
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fputs("usage: icon_pixmaps SVG OUTPUT-FOLDER SIZE...\n", stderr);
        return 2;
    }
    int qtArgc = 1; // the arguments are this program's own
    QGuiApplication application(qtArgc, argv);
    const QIcon svg(QString::fromLocal8Bit(argv[1]));
    for (int i = 3; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        QFile file(QStringLiteral("%1/qx580-%2.argb").arg(QString::fromLocal8Bit(argv[2])).arg(size));
        // at a pixel ratio of 1, whatever the screen: each size is the icon's own at that many pixels
        const QImage image = svg.pixmap(QSize(size, size), 1.0).toImage();
        const qsizetype bytes = qsizetype(size) * size * 4;
        if (image.size() != QSize(size, size) || image.format() != QImage::Format_ARGB32_Premultiplied ||
            image.bytesPerLine() != size * 4 || !file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes) {
            std::fprintf(stderr, "icon_pixmaps: cannot render %s at %d pixels into %s\n", argv[1], size,
                         qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}

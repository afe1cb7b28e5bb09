// qx580ctl-plot: the drawing half of "qx580ctl plot", which starts it with LOG OUT WIDTH HEIGHT.
#include <QApplication>
#include <iostream>

#include "settings/IntegerText.h"
#include "cli/plot/OffsetPlot.h"
#include "cli/RecordFile.h"

int main(int argc, char* argv[])
{
    // Drawing needs no display: the offscreen platform serves with or without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc != 5) {
        std::cerr << "qx580ctl-plot: run as qx580ctl plot LOG OUT [--size WIDTHxHEIGHT]\n";
        return 2;
    }
    const auto width = parseIntegerText(argv[3]);
    const auto height = parseIntegerText(argv[4]);
    if (!width || !height || *width < 1 || *height < 1) {
        std::cerr << "qx580ctl-plot: not an image size: " << argv[3] << " x " << argv[4] << "\n";
        return 2;
    }
    std::string error;
    const auto record = readRecordFile(argv[1], error);
    if (!record) {
        std::cerr << "qx580ctl: " << error << "\n";
        return 1;
    }
    QApplication application(argc, argv);
    error = drawOffsetPlot(*record, argv[2], *width, *height);
    if (!error.empty()) {
        std::cerr << "qx580ctl: " << error << "\n";
        return 1;
    }
    return 0;
}

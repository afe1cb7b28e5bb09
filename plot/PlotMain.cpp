// qx580ctl-plot: the drawing half of "qx580ctl plot", which starts it with LOG OUT WIDTH HEIGHT NAME [--residuals].
#include <QApplication>
#include <QtGlobal>
#include <iostream>
#include <string_view>

#include "record/RecordFile.h"
#include "record/RecordText.h"
#include "plot/OffsetPlot.h"
#include "settings/IntegerText.h"
#include "settings/ProgramDirectory.h"
#include "startup/StandardDescriptors.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt's offscreen platform asks for the runtime folder that it never uses here; where the session has
// none, that line would stand in every plot's output.
void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
        qtHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!openStandardDescriptors())
        return 1;
    // Drawing needs no display: the offscreen platform serves with or without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string usage = "qx580ctl-plot: the drawing of qx580ctl plot, which starts it; run that instead:\n"
                              "  qx580ctl plot LOG OUT [--size WIDTHxHEIGHT] [--residuals]\n"
                              "The manual: " +
                              manualCommand(programDirectory("./"), "qx580ctl") + "\n";
    // Asked by hand what it is, as every program is: the answer, and no error.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    const bool residuals = argc == 7 && std::string_view(argv[6]) == "--residuals";
    if (argc != 6 && !residuals) {
        std::cerr << usage;
        return 2;
    }
    // the name of the program that started it, first on its lines
    const std::string name = argv[5];
    const int width = parseIntegerText(argv[3]).value_or(0);
    const int height = parseIntegerText(argv[4]).value_or(0);
    if (width < 1 || height < 1) {
        std::cerr << usage;
        return 2;
    }
    const Result<RecordFile> record = readRecordFile(argv[1]);
    if (!record) {
        std::cerr << name << ": " << record.error() << "\n";
        return 1;
    }
    if (record->malformedRows > 0)
        std::cerr << name << ": " << argv[1] << ": " << counted(record->malformedRows, "malformed row")
                  << " left out, the first at " << record->firstMalformed << "\n";
    qtHandler = qInstallMessageHandler(withoutRuntimeFolderWarning);
    QApplication application(argc, argv);
    const Result<> drawn =
        drawOffsetPlot(*record, argv[2], width, height, residuals ? PlotKind::Residuals : PlotKind::Offset);
    if (!drawn) {
        std::cerr << name << ": " << drawn.error() << "\n";
        return 1;
    }
    return 0;
}

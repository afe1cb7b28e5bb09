// The qx580ctl entry: the real clock, the real rhythm and the plot program beside this one.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "settings/ProgramDirectory.h"
#include "cli/Ctl.h"
#include "cli/SignalPace.h"
#include "measure/WallClock.h"

namespace {

// plot needs Qt's widgets to draw its chart; it runs in qx580ctl-plot so that this program has none.
int execPlot(const std::string& directory, const CtlOptions& options)
{
    const std::string program = directory + "qx580ctl-plot";
    const std::string width = std::to_string(options.plotWidth);
    const std::string height = std::to_string(options.plotHeight);
    const char* arguments[] = {program.c_str(), options.plotInput.c_str(), options.plotOutput.c_str(),
                               width.c_str(),   height.c_str(),           nullptr};
    std::cout.flush();
    ::execv(program.c_str(), const_cast<char* const*>(arguments));
    std::cerr << "qx580ctl: cannot run " << program << ": " << std::strerror(errno) << "\n";
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const SystemWallClock clock;
    // without /proc, the directory that the shell started this program from
    const std::string directory =
        programDirectory(std::filesystem::absolute(argv[0]).parent_path().string() + "/");
    const CtlContext context{directory,
                             clock,
                             [] { return std::make_unique<SignalPace>(); },
                             [&directory](const CtlOptions& options) { return execPlot(directory, options); },
                             std::cout,
                             std::cerr};
    return runCtl(std::vector<std::string>(argv + 1, argv + argc), context);
}

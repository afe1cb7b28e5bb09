// The qx580ctl entry: standard descriptors made safe, the real clocks, the real rhythm and the plot program
// among its helpers.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "cli/Ctl.h"
#include "record/RowStream.h"
#include "cli/SignalPace.h"
#include "port/MonotonicClock.h"
#include "measure/WallClock.h"
#include "settings/ProgramDirectory.h"
#include "startup/StandardDescriptors.h"

namespace {

// plot needs Qt's widgets to draw its chart; it runs in qx580ctl-plot so that this program has none.
int execPlot(const std::string& directory, const CtlOptions& options, RowStream& out, const std::string& name)
{
    const std::string program = helperDirectory(directory) + "qx580ctl-plot";
    const std::string width = std::to_string(options.plotWidth);
    const std::string height = std::to_string(options.plotHeight);
    const char* arguments[] = {program.c_str(), options.plotInput.c_str(),
                               options.plotOutput.c_str(), width.c_str(),
                               height.c_str(), name.c_str(),
                               options.plotResiduals ? "--residuals" : nullptr, nullptr};
    out.flush();
    ::execv(program.c_str(), const_cast<char* const*>(arguments));
    std::cerr << name << ": cannot run " << program << ": " << std::strerror(errno) << "\n";
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // first: no record or device of ours may become standard output or error
    if (!openStandardDescriptors())
        return 1;
    // A file-size limit then ends a write with EFBIG, which the record reports, rather than the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string path = argc > 0 ? argv[0] : "qx580ctl";
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const SystemWallClock clock;
    const SystemMonotonicClock monotonic;
    RowStream out(STDOUT_FILENO, false);
    // without /proc, the directory that the shell started this program from; a current folder that was
    // removed meanwhile leaves the path as given, where the throwing form would end the program
    std::error_code noCurrentFolder;
    const std::filesystem::path absolute = std::filesystem::absolute(path, noCurrentFolder);
    const std::string directory =
        programDirectory((noCurrentFolder ? std::filesystem::path(path) : absolute).parent_path().string() + "/");
    const CtlProcess process{directory, clock, monotonic,
                             [&monotonic] { return std::make_unique<SignalPace>(monotonic); },
                             [&](const CtlOptions& options) { return execPlot(directory, options, out, name); }};
    return runCtl(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), {name, out, std::cerr}, process);
}

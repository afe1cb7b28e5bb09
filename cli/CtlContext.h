// CtlContext: what every qx580ctl command answers with: the program's name and its two streams.
#pragma once

#include <ostream>
#include <string>

class RowStream;

struct CtlContext {
    // The program's name as it was started ("qx580ctl-sim"), first on each of its lines.
    std::string program;
    // Standard output: the commands' results, and the record with --csv -.
    RowStream& out;
    std::ostream& err;
};

// PortState: the driver's line, with the poll's knowledge added.
#include "measure/PortState.h"

std::string PortState::text(const std::string& driverLine) const
{
    if (!silent_)
        return driverLine;
    return driverLine.empty() ? NoModuleAnswers : driverLine + "; " + NoModuleAnswers;
}

// PortTeller: one line per state, and each cause of failure once.
#include "driver/linux/PortTeller.h"

#include "driver/linux/PortCauses.h"

void PortTeller::tell(const std::string& state)
{
    // The status follows the line, and std::endl flushes each line at once.
    state_ = state;
    errors_ << "qx580 driver: " << lptName_ << ": " << state << std::endl;
}

void PortTeller::failing(const std::string& cause)
{
    const std::string state = cause + PortCauses::Unreached;
    // insert succeeds only for a cause not told since the port last worked. A repeat changes the
    // status alone.
    if (told_.insert(cause).second)
        tell(state);
    else
        state_ = state;
}

void PortTeller::worksAgain(const std::string& device)
{
    // With no cause told, the port never seemed to fail, so there is nothing to announce.
    if (told_.empty())
        return;
    told_.clear();
    tell(PortCauses::worksAgain(device));
    // After the one line, the status is the plain device name again, as in quiet use.
    state_ = device;
}

void PortTeller::reset()
{
    state_ = "driver not open";
    told_.clear();
}

// CountUnwrap: the forward distance between two counts, modulo 2^32, added to the ticks.
#include "measure/CountUnwrap.h"

std::uint64_t CountUnwrap::next(std::uint32_t count)
{
    // unsigned subtraction is the forward distance modulo 2^32, across a wrap too
    ticks_ = ticks_ ? *ticks_ + static_cast<std::uint32_t>(count - lastCount_) : count;
    lastCount_ = count;
    return *ticks_;
}

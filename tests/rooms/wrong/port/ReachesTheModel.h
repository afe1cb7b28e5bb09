// ReachesTheModel: a port/ header of the include check's own test, which reaches sim/ in angle brackets.
#pragma once

#include <sim/SimBench.h>

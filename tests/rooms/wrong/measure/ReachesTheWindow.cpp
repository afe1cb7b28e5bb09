// ReachesTheWindow: a measure/ file of the include check's own test, which includes the window's room.
#include <cstdint>

#include "measure/CounterPoll.h"
#include "port/PortLib.h"
#include "app/Form1.h"

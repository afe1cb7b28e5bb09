// One driver library's include root has its own folder of driver/ alone, not its neighbour's.
#include "driver/sim/SimPorts.h"
#include "driver/linux/LinuxPorts.h"

// ReachesTheSettings: a startup/ file of the include check's own test; what a program does first needs
// no other room, not even the settings that both programs read next.
#include "startup/StandardDescriptors.h"
#include "settings/Settings.h"

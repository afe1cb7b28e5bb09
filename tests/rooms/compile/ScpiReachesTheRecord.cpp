// The message layer's include root has its own room alone: the record's header is not there to be found.
#include "scpi/ScpiNode.h"
#include "record/RecordFile.h"

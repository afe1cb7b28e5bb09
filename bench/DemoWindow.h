// DemoWindow: the program's window on the simulated driver, in a program directory of its own, shown.
#pragma once

#include "PrivateBench.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "measure/WallClock.h"

struct DemoWindow {
    DemoWindow() { form.show(); }

    TempDir programDirectory;
    const SystemWallClock clock;
    TForm1 form{programDirectory.directory(), clock};
};

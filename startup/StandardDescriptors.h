// StandardDescriptors: descriptors 0, 1 and 2 made sure to be open before a program opens anything.
#pragma once

// A program started with standard input, output or error closed would hand the lowest free descriptor to
// the next file it opens: a record, a settings file or a printer port's device would become "standard
// output", and lines meant for the terminal would land in it. Each closed one of the three is opened on
// /dev/null instead, for reading only: a write to a closed output still fails (EBADF), as it did, so a
// program whose output goes nowhere says so and does not report success. Call it first in main, before
// anything opens a file. False when /dev/null cannot be opened, and a closed descriptor stays closed.
bool openStandardDescriptors();

#pragma once

#include "ImagingModule.h"

// The module's services for host, or null when version is not this build's (an ImagingModuleFactory). The
// loaded library's entry calls it; a process that links the module's code (tests, benchmarks) hands it to the
// program's loader instead, and its module then shares the program's core. One module per process, never
// destroyed; a later call only hands the host over again.
ImagingModule *pictureModuleFor(IImagingHost *host, int version);

#pragma once

#include "ImagingModule.h"

// The program's services as the module's code reaches them: the host handed to the module's factory, or,
// where the code is linked into the program's own process (tests, benchmarks), the engine's own.
IImagingHost &imagingHost();

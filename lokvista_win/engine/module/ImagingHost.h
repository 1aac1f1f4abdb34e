#pragma once

#include "ImagingModule.h"

// The engine's services for the picture module: the log, the result store, the selection rules, the
// decode budget and the platform's free memory of this process.
IImagingHost &engineImagingHost();

#pragma once

#include "ImagingModule.h"

// The engine's services for the picture module: the log, the result store, the selection rules and the
// decode budget of this process.
IImagingHost &engineImagingHost();

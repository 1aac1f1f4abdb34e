#pragma once

#include "ImagingModule.h"

// The program's services as the module's code reaches them: the host the module was made for
// (pictureModuleFor). Set before any of the module's classes is used.
IImagingHost &imagingHost();

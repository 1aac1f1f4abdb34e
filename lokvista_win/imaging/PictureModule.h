#pragma once

#include "ImagingModule.h"

// The module's services over its own classes; one per process, never destroyed.
ImagingModule &pictureModule();

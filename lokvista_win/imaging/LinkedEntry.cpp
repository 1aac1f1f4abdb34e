// The module's code linked into the program's own process (tests, benchmarks): it uses the engine's
// services directly, and the loader hands out this code instead of loading the library a second time.
#include "ImagingHost.h"
#include "ImagingHostAccess.h"
#include "ImagingLoader.h"
#include "PictureModule.h"

IImagingHost &imagingHost()
{
    return engineImagingHost();
}

namespace
{
ImagingModule *createLinked(IImagingHost *, int version)
{
    return version == ImagingModule::interfaceVersion ? &pictureModule() : nullptr;
}
} // namespace

// Named in the link options of lokvista_imaging_linked, so that this file is linked even where nothing
// else refers to it.
extern "C" {
extern const bool lvImagingLinked;
const bool lvImagingLinked = (ImagingLoader::useLinked(&createLinked), true);
}

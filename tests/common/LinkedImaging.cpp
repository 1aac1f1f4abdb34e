// The picture module's code linked into this process, handed to the program's loader when the application
// object is made. Its classes, which tests use directly as well, reach the program through the engine's host
// from then on, as the loaded module's do.
#include "PictureModule.h"
#include "module/ImagingHost.h"
#include "module/ImagingLoader.h"

#include <QCoreApplication>

namespace
{
void useLinkedPictureModule()
{
    pictureModuleFor(&engineImagingHost(), ImagingModule::interfaceVersion);
    ImagingLoader::useLinked(&pictureModuleFor);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(useLinkedPictureModule)

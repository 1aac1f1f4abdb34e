// The loaded module's one exported symbol. The library has a core of its own: its log lines go to the
// program's log through the host, as written (the program's log makes each one line).
#include "LogSink.h"
#include "PictureModule.h"
#include "lokvista_imaging_export.h"

namespace
{
class HostLogSink : public ILogSink
{
public:
    explicit HostLogSink(IImagingHost *host)
        : host(host)
    {
    }
    void write(const QString &line) override { host->log(line); }

private:
    IImagingHost *const host;
};
} // namespace

extern "C" LOKVISTA_IMAGING_EXPORT ImagingModule *lokvista_imaging_create(IImagingHost *host, int version)
{
    ImagingModule *module = pictureModuleFor(host, version);
    if (module) {
        // The program makes its module once; the sink lives as long as the library, which is never unloaded:
        // it goes with the static destructors of the process.
        static ReleasedSink<HostLogSink> sink(host);
        setLogSink(&sink);
    }
    return module;
}

#include "DecoderMessages.h"

#include "LogSink.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <streambuf>
#include <string>
#include <utility>

#include <dlfcn.h>
#include <iostream>
#include <jpeglib.h>
#include <opencv2/core/utils/logger.hpp>

namespace
{
// std::cerr's buffer from the module on: whole lines to the log. OpenCV 4.6 writes a failed read's exception
// there (imread_, imdecode_), from any reading thread. Nothing else in the program writes to std::cerr.
class LogLineBuffer final : public std::streambuf
{
protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            const char one = traits_type::to_char_type(c);
            xsputn(&one, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *text, std::streamsize count) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (std::streamsize i = 0; i < count; ++i) {
            if (text[i] != '\n') {
                line += text[i];
                continue;
            }
            if (!line.empty())
                splog_d(QStringLiteral("[TReadImage]: OpenCV: %1")
                            .arg(QString::fromLocal8Bit(line.data(), qsizetype(line.size()))));
            line.clear();
        }
        return count;
    }

private:
    std::mutex mutex;
    std::string line;
};

thread_local QString firstWarning;

void logJpegWarning(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    const QString warning = QString::fromLocal8Bit(text);
    splog_d(QStringLiteral("[TReadImage]: JPEG decoder: %1").arg(warning));
    noteDecoderWarning(warning);
}
} // namespace

// libjpeg has no handler for the whole process: each decoder gets its error manager from jpeg_std_error, whose
// default prints warnings ("Corrupt JPEG data: ...") on standard error. This definition comes first for the
// decoders the module drives (OpenCV's): it makes the library's manager and gives it the log for its output.
// A decoder that sets an output of its own afterwards (Qt's plug-in) keeps it.
extern "C" __attribute__((visibility("default"))) jpeg_error_mgr *jpeg_std_error(jpeg_error_mgr *err)
{
    using Make = jpeg_error_mgr *(*)(jpeg_error_mgr *);
    static const Make library = reinterpret_cast<Make>(::dlsym(RTLD_NEXT, "jpeg_std_error"));
    if (!library) {
        std::fputs("lokvista: libjpeg's jpeg_std_error is not loaded\n", stderr);
        std::abort(); // only a decoder of libjpeg calls this, and libjpeg comes with it
    }
    jpeg_error_mgr *made = library(err);
    made->output_message = logJpegWarning;
    return made;
}

QString takeDecoderWarning()
{
    return std::exchange(firstWarning, QString());
}

void noteDecoderWarning(const QString &warning)
{
    if (firstWarning.isEmpty())
        firstWarning = warning;
}

void routeDecoderMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        // Never destroyed: std::cerr may still be written to by static destructors at exit.
        alignas(LogLineBuffer) static unsigned char storage[sizeof(LogLineBuffer)];
        std::cerr.rdbuf(new (storage) LogLineBuffer);
    });
}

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
#include <jerror.h>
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

thread_local JpegWarnings heard;

// libjpeg's other messages, which its own emit_message passes on: traces, none at its default trace level.
void logJpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    splog_d(QStringLiteral("[TReadImage]: JPEG decoder: %1").arg(QString::fromLocal8Bit(text)));
}

using MakeErrorManager = jpeg_error_mgr *(*)(jpeg_error_mgr *);
using EmitMessage = void (*)(j_common_ptr, int);

MakeErrorManager libraryErrorManager()
{
    static const auto library = reinterpret_cast<MakeErrorManager>(::dlsym(RTLD_NEXT, "jpeg_std_error"));
    if (!library) {
        std::fputs("lokvista: libjpeg's jpeg_std_error is not loaded\n", stderr);
        std::abort(); // only a decoder of libjpeg calls this, and libjpeg comes with it
    }
    return library;
}

EmitMessage libraryEmitMessage()
{
    static const EmitMessage library = [] {
        jpeg_error_mgr made;
        return libraryErrorManager()(&made)->emit_message;
    }();
    return library;
}

// Whether the warning libjpeg gives says that pixels were filled in for data it could not read. Judged by the
// code alone, never by the text nor by how many rows were read: a progressive picture reads every scan before
// its first row. Missing data after a premature end of the file shows as a damage code of its own.
bool marksDamage(const jpeg_error_mgr &err)
{
    switch (err.msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        // Stray bytes before a restart marker lie inside the coded data; before the end marker, after it.
        return err.msg_parm.i[1] != JPEG_EOI;
    case JWRN_JPEG_EOF:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
        return false;
    default:
        return true; // bad codes, markers inside the data, restarts and scans out of turn, and any unknown one
    }
}

// libjpeg's own passes only the first warning of a decode on, so a harmless first one would hide the damage
// after it: this one hears them all, for the thread's reader, and prints none.
void hearJpegMessage(j_common_ptr info, int level)
{
    jpeg_error_mgr &err = *info->err;
    if (level >= 0 || err.output_message != logJpegMessage) {
        libraryEmitMessage()(info, level);
        return;
    }
    ++err.num_warnings;
    const bool damage = marksDamage(err);
    if (heard.count++ > 0 && (!damage || heard.damaged))
        return;
    char text[JMSG_LENGTH_MAX];
    (*err.format_message)(info, text);
    const QString warning = QString::fromLocal8Bit(text);
    if (heard.count == 1)
        heard.first = warning;
    if (damage) {
        heard.damaged = true;
        heard.damage = warning;
    }
}
} // namespace

// libjpeg has no handler for the whole process: each decoder gets its error manager from jpeg_std_error, whose
// default prints warnings ("Corrupt JPEG data: ...") on standard error. This definition comes first for the
// decoders the module drives (OpenCV's): it makes the library's manager, hears its warnings and gives it the
// log for its other output. A decoder that sets an output of its own afterwards (Qt's plug-in) keeps it, and
// libjpeg's handling of its warnings.
extern "C" __attribute__((visibility("default"))) jpeg_error_mgr *jpeg_std_error(jpeg_error_mgr *err)
{
    jpeg_error_mgr *made = libraryErrorManager()(err);
    made->output_message = logJpegMessage;
    made->emit_message = hearJpegMessage;
    return made;
}

QString JpegWarnings::text() const
{
    const QString &shown = damaged ? damage : first;
    return count > 1 ? QStringLiteral("%1; %2 warnings in all").arg(shown).arg(count) : shown;
}

JpegWarnings takeJpegWarnings()
{
    return std::exchange(heard, JpegWarnings());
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

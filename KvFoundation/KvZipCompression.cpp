// The zlib half of IKvZipCompression: one deflate and one inflate loop over standard streams, used both
// for buffers in memory and for files on a detached thread. Each loop reads 16 KiB, reports progress for
// the chunk, then drains zlib's output 16 KiB at a time.
#include "KvZipCompression.h"

#include "KvData.h"
#include "KvErrorAt.h"
#include "KvZipStreams.h"
#include "LINUX/KvPosixFile.h"

#include <Mirtavel/IKvLogConfig.h>

#include <exception>
#include <fcntl.h>
#include <istream>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace Mirtavel
{
// zlib takes levels 0 to 9, and -1 for its own default, so these values can go to deflateInit
// unchanged.
const int IKvZipCompression::CLNoCompression = Z_NO_COMPRESSION;
const int IKvZipCompression::CLBestSpeed = Z_BEST_SPEED;
const int IKvZipCompression::CLBestCompression = Z_BEST_COMPRESSION;
const int IKvZipCompression::CLDefCompression = Z_DEFAULT_COMPRESSION;

namespace
{
    // zlib sets msg only for some failures; for the rest the general text of the code is used.
    const char *zlibMessage(const z_stream &stream, int code)
    {
        return stream.msg ? stream.msg : zError(code);
    }

    // Total size of a seekable input; the stream is back at its start afterwards. -1 when it cannot seek.
    double measure(std::istream &input)
    {
        input.seekg(0, std::ios_base::end);
        const std::streamoff total = input.tellg();
        input.seekg(0, std::ios_base::beg);
        // A failed seek leaves the fail bit set, and the first read would then deliver nothing.
        // Clearing it lets an input that cannot seek still be processed, only without a known
        // total.
        input.clear();
        return total >= 0 ? static_cast<double>(total) : -1.0;
    }

    // Turns a position into a percentage: 16384 of 65536 bytes gives 25. The end is reported as
    // 100 whatever the total, and an unknown (-1) or zero total gives 0 until then, which also
    // avoids a division by zero.
    void report(const IKvZipCompression::Progress &progress, bool atEnd, double position, double total)
    {
        if (!progress)
            return;
        if (atEnd)
            progress(100.0f);
        else
            progress(total > 0 ? static_cast<float>(position * 100.0 / total) : 0.0f);
    }

    struct Buffers {
        std::shared_ptr<IKvData> in = IKvData::MallocData(kvZipChunk);
        std::shared_ptr<IKvData> out = IKvData::MallocData(kvZipChunk);
        bool valid() const { return in->Bytes() && out->Bytes(); }
    };
} // namespace

// Writes one complete zlib stream. An empty input still makes one pass with Z_FINISH, so it yields
// a valid stream that holds no data. On failure, the output written so far stays in the stream.
std::shared_ptr<const IKvError> KvZipCompression::CompressStream(
    std::istream &input, std::ostream &output, int level, const IKvZipCompression::Progress &progress)
{
    const double total = measure(input);
    Buffers buffers;
    if (!buffers.valid())
        return KV_ERROR(KvErrFailure, "Error", "%s", "Out of memory.");
    z_stream stream {};
    int result = deflateInit(&stream, level);
    if (result != Z_OK)
        return KV_ERROR(KvErrFailure, "DeflateInit error", "Error %d, message %s", result, zlibMessage(stream, result));
    char *in = reinterpret_cast<char *>(buffers.in->Bytes());
    unsigned char *out = buffers.out->Bytes();
    double position = 0;
    int flush = Z_NO_FLUSH;
    do {
        input.read(in, kvZipChunk);
        // A short read at the end sets only the eof and fail bits; bad means that reading itself
        // failed.
        if (input.bad()) {
            deflateEnd(&stream);
            return KV_ERROR(KvErrFailure, "Read file error.", "%s", "Read input file error.");
        }
        const auto got = static_cast<unsigned int>(input.gcount());
        position += got;
        // eof is set only when a read asks for more than is left. With 16 KiB chunks, 20000 bytes
        // come as 16384 and then 3616 with eof, while exactly 16384 bytes need a second read of 0
        // bytes, which carries Z_FINISH alone.
        flush = input.eof() ? Z_FINISH : Z_NO_FLUSH;
        report(progress, flush == Z_FINISH, position, total);
        stream.avail_in = got;
        stream.next_in = reinterpret_cast<Bytef *>(in);
        // A completely filled output chunk may mean that deflate holds more, so it is called again
        // until it leaves room. The body runs at least once, because the last pass may have no
        // input and still has to flush what is pending.
        do {
            stream.avail_out = kvZipChunk;
            stream.next_out = out;
            result = deflate(&stream, flush);
            // Z_BUF_ERROR is let through: it only says that a repeated call had nothing left to
            // do, as happens when the output before it filled the chunk exactly.
            if (result == Z_STREAM_ERROR) {
                const std::string message = zlibMessage(stream, result);
                deflateEnd(&stream);
                return KV_ERROR(KvErrFailure, "Error", "Deflate error %d, %s", result, message.c_str());
            }
            const unsigned int produced = kvZipChunk - stream.avail_out;
            if (!output.write(reinterpret_cast<const char *>(out), produced)) {
                deflateEnd(&stream);
                return KV_ERROR(KvErrFailure, "Error", "%s", "Write file failed.");
            }
        } while (stream.avail_out == 0);
        if (stream.avail_in != 0)
            IKvLogConfig::Warning("Warning: Zip file have data left");
    } while (flush != Z_FINISH);
    // The text is taken while the stream is still live, before deflateEnd releases its state.
    const std::string message = zlibMessage(stream, result);
    deflateEnd(&stream);
    // Only Z_STREAM_END proves that the closing checksum was written and the stream is complete.
    if (result != Z_STREAM_END)
        return KV_ERROR(KvErrFailure, "Error", "Deflate error %d, %s", result, message.c_str());
    return KV_SUCCEED();
}

// Expects the zlib format, header and checksum included, as CompressStream writes it; inflateInit
// accepts neither raw deflate data nor gzip. It stops at the end of the first stream, and output
// written before an error is not taken back.
std::shared_ptr<const IKvError> KvZipCompression::UnCompressStream(
    std::istream &input, std::ostream &output, const IKvZipCompression::Progress &progress)
{
    const double total = measure(input);
    Buffers buffers;
    if (!buffers.valid())
        return KV_ERROR(KvErrFailure, "Error", "%s", "Out of memory.");
    z_stream stream {};
    int result = inflateInit(&stream);
    if (result != Z_OK)
        return KV_ERROR(KvErrFailure, "Error", "InflateInit error %d, %s", result, zlibMessage(stream, result));
    char *in = reinterpret_cast<char *>(buffers.in->Bytes());
    unsigned char *out = buffers.out->Bytes();
    double position = 0;
    for (;;) {
        input.read(in, kvZipChunk);
        if (input.bad()) {
            inflateEnd(&stream);
            return KV_ERROR(KvErrFailure, "Error", "%s", "failed to read stream to inflate");
        }
        const auto got = static_cast<unsigned int>(input.gcount());
        // The input ran out before the stream ended. result is still Z_OK, from inflateInit if the
        // input was empty, so the check after the loop reports a failure.
        if (got == 0)
            break;
        position += got;
        report(progress, input.eof(), position, total);
        stream.avail_in = got;
        stream.next_in = reinterpret_cast<Bytef *>(in);
        do {
            stream.avail_out = kvZipChunk;
            stream.next_out = out;
            result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_BUF_ERROR) {
                // No progress possible with this chunk: more input may follow, else a plain early end.
                result = Z_OK;
                // A call that ends in Z_BUF_ERROR produced nothing, so skipping the write loses no
                // data. Example: a chunk inflates to exactly 16384 bytes, avail_out is 0, and the
                // extra call finds neither input nor pending output.
                break;
            }
            // This also catches Z_NEED_DICT, a positive code: no preset dictionary is supplied, so
            // such a stream cannot go on.
            if (result != Z_OK && result != Z_STREAM_END) {
                const std::string message = zlibMessage(stream, result);
                inflateEnd(&stream);
                return KV_ERROR(KvErrFailure, "Error", "Inflate error %d, %s", result, message.c_str());
            }
            const unsigned int produced = kvZipChunk - stream.avail_out;
            if (!output.write(reinterpret_cast<const char *>(out), produced)) {
                inflateEnd(&stream);
                return KV_ERROR(KvErrFailure, "Error", "%s", "Write output stream error.");
            }
        } while (stream.avail_out == 0);
        // Bytes behind the end of the stream are ignored, even those already read into this chunk.
        if (result == Z_STREAM_END)
            break;
    }
    const std::string message = zlibMessage(stream, result);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return KV_ERROR(KvErrFailure, "Error", "Inflate error %d, %s", result, message.c_str());
    return KV_SUCCEED();
}

namespace
{
    using StreamJob = std::function<std::shared_ptr<const IKvError>(std::istream &, std::ostream &)>;

    // Runs job from one memory buffer into another. A null result means failure, and only then is
    // *error written; on success the caller's variable keeps its old value. function is passed in
    // so that errors carry the public method's name rather than this helper's.
    std::shared_ptr<IKvData> inMemory(const std::shared_ptr<const IKvData> &data,
        std::shared_ptr<const IKvError> *error, const char *function, const StreamJob &job)
    {
        std::shared_ptr<const IKvError> record;
        if (!data) {
            record = KV_ERROR_AT(function, KvErrFailure, "Error", "%s", "The input data is null.");
        } else {
            KvMemoryInBuf inBuf(data->Bytes(), data->Length());
            KvGrowingBuf outBuf(IKvData::KvMaxDataSize);
            std::istream input(&inBuf);
            std::ostream output(&outBuf);
            record = job(input, output);
            // The loops see a full or failed buffer merely as a failed write, so that general
            // error is replaced here by the actual cause.
            if (!record->Succeed() && outBuf.overflowed())
                record = KV_ERROR_AT(
                    function, KvErrFailure, "Error", "The result is longer than %u bytes.", IKvData::KvMaxDataSize);
            else if (!record->Succeed() && outBuf.outOfMemory())
                record = KV_ERROR_AT(function, KvErrFailure, "Error", "%s", "Out of memory.");
            if (record->Succeed()) {
                // An empty result is a success and must not look like a failure, so it becomes a
                // data object of length 0 instead of null.
                if (outBuf.size() == 0)
                    return IKvData::MallocData(0u);
                // The length is read before release gives the buffer away.
                const auto length = static_cast<unsigned int>(outBuf.size());
                auto result = std::make_shared<KvData>();
                result->Adopt(outBuf.release(), length);
                return result;
            }
        }
        if (error)
            *error = record;
        return nullptr;
    }

    // Opens both files as the operation expects: the output is created or emptied even when the input is
    // missing, but never when it is the input file itself (a link or a second name included), which would
    // destroy the data before it is read.
    void runFileJob(const std::string &inputPath, const std::string &outputPath, const StreamJob &job,
        const IKvZipCompression::Completion &completion)
    {
        static const char function[] = "operator ()";
        KvPosixFile input(::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC));
        // Opened without O_TRUNC on purpose: emptying it must wait until the two files have been
        // compared.
        KvPosixFile output(::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        struct stat in {
        }, out {};
        const bool inputOpen = input.valid() && ::fstat(input.fd(), &in) == 0;
        bool outputOpen = output.valid() && ::fstat(output.fd(), &out) == 0;
        // Device and inode together identify a file whatever path led to it, which is how links
        // and second names are noticed.
        const bool sameFile = inputOpen && outputOpen && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
        // An output that cannot be truncated, such as a pipe, is treated like one that could not
        // be opened.
        if (outputOpen && !sameFile)
            outputOpen = ::ftruncate(output.fd(), 0) == 0;
        std::shared_ptr<const IKvError> record;
        if (!inputOpen) {
            record = KV_ERROR_AT(function, KvErrFailure, "Error", "Can't open input file %s.", inputPath.c_str());
        } else if (!outputOpen || sameFile) {
            record = KV_ERROR_AT(function, KvErrFailure, "Error", "Can't open output file %s.", outputPath.c_str());
        } else {
            KvFdStreamBuf inBuf(input.fd());
            KvFdStreamBuf outBuf(output.fd());
            std::istream inStream(&inBuf);
            std::ostream outStream(&outBuf);
            record = job(inStream, outStream);
            // Writes go straight to the descriptor; a failing close is the last word on them.
            if (output.close() != 0 && record->Succeed())
                record = KV_ERROR_AT(function, KvErrFailure, "Error", "%s", "Write file failed.");
        }
        // Both files are closed before the completion runs, so the callback can already reopen,
        // rename or delete them.
        input.close();
        output.close();
        if (completion)
            completion(record);
    }
} // namespace

// Nobody joins this thread, so work must own everything it uses, and the end of the process does
// not wait for it.
void KvRunDetached(std::function<void()> work)
{
    std::thread([work = std::move(work)] {
        // An exception that left the thread's function would end the whole program through
        // std::terminate. Here it is logged instead, but a completion that work had not yet called
        // stays uncalled.
        try {
            work();
        } catch (const std::exception &e) {
            IKvLogConfig::Fatal("Worker thread ended by an exception: %s", e.what());
        } catch (...) {
            IKvLogConfig::Fatal("%s", "Worker thread ended by an unknown exception");
        }
    }).detach();
}

std::shared_ptr<IKvData> IKvZipCompression::CompressData(
    std::shared_ptr<const IKvData> data, int level, std::shared_ptr<const IKvError> *error)
{
    // The empty progress makes report return at once, so buffers in memory are handled without
    // callbacks, on the caller's thread.
    return inMemory(data, error, __func__, [level](std::istream &input, std::ostream &output) {
        return KvZipCompression::CompressStream(input, output, level, {});
    });
}

std::shared_ptr<IKvData> IKvZipCompression::UncompressData(
    std::shared_ptr<const IKvData> data, std::shared_ptr<const IKvError> *error)
{
    return inMemory(data, error, __func__, [](std::istream &input, std::ostream &output) {
        return KvZipCompression::UnCompressStream(input, output, {});
    });
}

// Returns at once; progress and completion are called on the worker thread, and errors reach the
// caller through completion alone.
void IKvZipCompression::CompressLargeFile(
    const std::string &inputPath, const std::string &outputPath, int level, Progress progress, Completion completion)
{
    // Paths and callbacks are moved or copied into the closure because the caller's arguments may
    // be gone before the work runs. The inner job can take progress by reference, since runFileJob
    // calls it before the closure ends.
    KvRunDetached([inputPath, outputPath, level, progress = std::move(progress), completion = std::move(completion)] {
        runFileJob(
            inputPath, outputPath,
            [level, &progress](std::istream &input, std::ostream &output) {
                return KvZipCompression::CompressStream(input, output, level, progress);
            },
            completion);
    });
}

// Works like CompressLargeFile, with the same threads and ownership. When the input turns out
// damaged or cut short, the output file keeps the part inflated until then, so completion's result
// decides whether it is usable.
void IKvZipCompression::UnCompressLargeFile(
    const std::string &inputPath, const std::string &outputPath, Progress progress, Completion completion)
{
    KvRunDetached([inputPath, outputPath, progress = std::move(progress), completion = std::move(completion)] {
        runFileJob(
            inputPath, outputPath,
            [&progress](std::istream &input, std::ostream &output) {
                return KvZipCompression::UnCompressStream(input, output, progress);
            },
            completion);
    });
}
} // namespace Mirtavel

// Large-file compression, in-memory buffers and zip archives of the foundation library, each against a
// plain loop over zlib or libzip with the same 16 KiB buffers, interleaved in the same run.
//   bench_compress [--size-mib N] [--only WORD]   (default 1024 MiB; --only: the cases whose line holds
//   WORD, e.g. "unzip" or "text L9", without the figures that have no peer)
// Lines: "<op> <data> L<level> <N> MiB: ours X MB/s, peer Y MB/s, ratio ours/peer, peak +Z MiB", where
// peak is the growth of the resident set during our operation.
#include "KvBench.h"

#include <Mirtavel/IKvZipCompression.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

using namespace Mirtavel;
namespace fs = std::filesystem;

namespace
{
// Size of the peers' read and write buffers. plainDeflate also takes a read shorter than this as
// the end of its input.
constexpr size_t chunk = 16384;

// Gives the number after field, which must include its colon: "VmRSS:   5120 kB" gives 5120. The +
// 1 steps over one separator and atol skips further blanks. The result is 0 when the file cannot
// be opened or no line starts with field.
long statusKiB(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long value = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            value = std::atol(line + std::strlen(field) + 1);
    if (status)
        std::fclose(status);
    return value;
}

// Peak resident growth while work runs: the kernel's high-water mark is reset first.
double peakGrowthMiB(const std::function<void()> &work)
{
    if (FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    // Read after the reset and before work, so the later high-water mark covers work alone. Both
    // are in KiB: 20480 before and a mark of 36864 give 16.0 MiB.
    const long before = statusKiB("VmRSS:");
    work();
    return (statusKiB("VmHWM:") - before) / 1024.0;
}

// Text: words drawn from a vocabulary of 4096 made-up words with a skewed frequency, about 3:1 under
// zlib's default level, like prose or logs; random: incompressible bytes.
void writeData(const std::string &path, size_t bytes, bool text)
{
    // The fixed seed makes every run with the same size and kind write the same bytes, so figures
    // of separate runs compare.
    std::mt19937_64 random(42);
    std::vector<std::string> words(4096);
    for (std::string &word : words) {
        // Words are 2 to 10 letters long.
        const size_t length = 2 + random() % 9;
        for (size_t i = 0; i < length; ++i)
            word += char('a' + random() % 26);
    }
    FILE *out = std::fopen(path.c_str(), "wb");
    std::string block;
    while (bytes > 0) {
        block.clear();
        while (block.size() < (1 << 20)) {
            if (text) {
                // The square favours the first words, as real text favours its common words.
                const double u = double(random() % 1000000) / 1e6;
                // u stays below 1, so the index never passes 4095. Half of the draws have u below
                // 0.5, and 0.25 * 4096 = 1024, so half of the words come from the first quarter of
                // the vocabulary.
                block += words[size_t(u * u * double(words.size()))];
                block += random() % 12 ? ' ' : '\n';
            } else {
                const uint64_t value = random();
                block.append(reinterpret_cast<const char *>(&value), 8);
            }
        }
        // A block may end a little past 1 MiB, as whole words are added; only the last one is cut,
        // so the file gets exactly the bytes asked for.
        const size_t piece = std::min(bytes, block.size());
        std::fwrite(block.data(), 1, piece, out);
        bytes -= piece;
    }
    std::fclose(out);
}

// The peers: what a caller would write with zlib alone.
void plainDeflate(const std::string &in, const std::string &out, int level)
{
    const int src = ::open(in.c_str(), O_RDONLY), dst = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    unsigned char inBuf[chunk], outBuf[chunk];
    z_stream stream {};
    deflateInit(&stream, level);
    int flush;
    // Input of 40000 bytes is read as 16384, 16384 and 7232, and the short third read asks deflate
    // to finish. When the size is an exact multiple of chunk, a last read of 0 bytes does so
    // instead.
    do {
        const ssize_t got = ::read(src, inBuf, chunk);
        flush = got < ssize_t(chunk) ? Z_FINISH : Z_NO_FLUSH;
        stream.avail_in = unsigned(got);
        stream.next_in = inBuf;
        // A completely filled outBuf may mean that deflate holds more output, so it is called
        // again with the same flush until it leaves room. Stopping earlier would lose the tail of
        // the stream.
        do {
            stream.avail_out = chunk;
            stream.next_out = outBuf;
            deflate(&stream, flush);
            if (::write(dst, outBuf, chunk - stream.avail_out) < 0)
                std::abort();
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    ::close(src);
    ::close(dst);
}

// Counterpart of plainDeflate, but run on the file the library packed. inflateInit expects a zlib
// header, so that file has to be in zlib format.
void plainInflate(const std::string &in, const std::string &out)
{
    const int src = ::open(in.c_str(), O_RDONLY), dst = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    unsigned char inBuf[chunk], outBuf[chunk];
    z_stream stream {};
    inflateInit(&stream);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const ssize_t got = ::read(src, inBuf, chunk);
        // The loop normally ends at the stream's own end mark. This exit keeps a file that stops
        // short of it from looping forever.
        if (got <= 0)
            break;
        stream.avail_in = unsigned(got);
        stream.next_in = inBuf;
        do {
            stream.avail_out = chunk;
            stream.next_out = outBuf;
            // If the output fills exactly as the input runs out, the extra turn yields Z_BUF_ERROR
            // and no bytes. That ends the inner loop only, and the outer one reads on.
            result = inflate(&stream, Z_NO_FLUSH);
            if (::write(dst, outBuf, chunk - stream.avail_out) < 0)
                std::abort();
        } while (stream.avail_out == 0 && result == Z_OK);
    }
    inflateEnd(&stream);
    ::close(src);
    ::close(dst);
}

// Creates no folders: the target must exist, and each entry must sit directly in it, as the single
// file of one.zip does.
void plainUnzip(const std::string &archive, const std::string &folder)
{
    zip_t *zip = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
    unsigned char buffer[chunk];
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        zip_file_t *entry = zip_fopen_index(zip, zip_uint64_t(i), 0);
        const int dst = ::open((folder + "/" + stat.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        zip_int64_t got;
        // zip_fread gives 0 at the end of the entry and a negative value on an error; both end the
        // copy.
        while ((got = zip_fread(entry, buffer, chunk)) > 0)
            if (::write(dst, buffer, size_t(got)) < 0)
                std::abort();
        ::close(dst);
        zip_fclose(entry);
    }
    zip_close(zip);
}

// Turns an operation that reports through a callback into a blocking one, so that its whole length
// can be timed. The completion may come on this thread or another, but must come exactly once:
// without it the wait never ends, and a second set_value throws.
void waitFor(const std::function<void(IKvZipCompression::Completion)> &start)
{
    std::promise<bool> done;
    start([&done](std::shared_ptr<const IKvError> error) {
        // A failure is only printed here; the caller is not told and the benchmark goes on.
        if (!error->Succeed())
            std::fprintf(stderr, "failed: %s\n", error->Text().c_str());
        done.set_value(error->Succeed());
    });
    done.get_future().wait();
}

// ours and peer are median seconds, peak is in MiB.
struct Figures {
    double ours, peer, peak;
};

// The peak comes from a fourth run of ours, so resetting and reading the kernel's counters stays
// out of the timed rounds. Each side must therefore be repeatable, overwriting its earlier output.
// Ours runs last, and main relies on its output file being there afterwards.
Figures compare(const std::function<void()> &ours, const std::function<void()> &peer)
{
    const auto [oursTime, peerTime] = KvBench::interleaved(3, ours, peer);
    const double peak = peakGrowthMiB(ours);
    return { oursTime, peerTime, peak };
}

std::string only; // --only: run the cases whose label holds this

bool wanted(const std::string &label)
{
    return only.empty() || label.find(only) != std::string::npos;
}

// Sizes are in MiB but speeds in decimal MB/s, counted on the unpacked size in both directions:
// 1024 MiB in 2 s is 536.9 MB/s. The ratio divides the peer's time by ours, so 2 s against 3 s
// prints 1.50 and a value above 1 means ours is faster.
void line(const char *what, double mebibytes, const Figures &f)
{
    const double bytes = mebibytes * 1048576.0;
    std::printf("%s %.0f MiB: ours %.1f MB/s, peer %.1f MB/s, ratio %.2f, peak %+.1f MiB\n", what, mebibytes,
        bytes / f.ours / 1e6, bytes / f.peer / 1e6, f.peer / f.ours, f.peak);
    // Shows each result as soon as it is known, even when the output goes to a pipe or file.
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    size_t sizeMiB = 1024;
    // The bound guarantees a value after each flag; a flag given last without one is ignored, as
    // are unknown words.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size-mib") == 0)
            sizeMiB = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_compress.XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so folder is the real path from here
    // on.
    if (!::mkdtemp(folder.data()))
        return 1;
    const size_t bytes = sizeMiB << 20;

    for (const bool text : { false, true }) {
        const char *kind = text ? "text" : "random";
        const std::string input = folder + "/input", ours = folder + "/ours", peer = folder + "/peer";
        // Decides whether any case needs this kind of data before the costly writing of input. The
        // unzip case exists for text only.
        bool any = text && wanted("unzip text");
        for (const int level : { 1, -1, 9 }) {
            const std::string label = std::string("compress ") + kind + " L" + std::to_string(level);
            any = any || wanted(label) || wanted("un" + label);
        }
        if (!any)
            continue;
        writeData(input, bytes, text);
        for (const int level : { 1, -1, 9 }) {
            char what[64];
            std::snprintf(what, sizeof what, "compress %s L%d", kind, level);
            // The two directions run as a pair, because uncompress needs the file compress has
            // just made. Asking for "uncompress text L9" therefore times and prints the compress
            // line as well.
            if (!wanted(what) && !wanted(std::string("un") + what))
                continue;
            line(what, double(sizeMiB),
                compare(
                    [&] {
                        waitFor([&](auto done) {
                            IKvZipCompression::CompressLargeFile(
                                input, ours, level, [](float) {}, done);
                        });
                    },
                    [&] { plainDeflate(input, peer, level); }));
            std::snprintf(what, sizeof what, "uncompress %s L%d", kind, level);
            const std::string packed = folder + "/packed";
            // Keeps the packed result under its own name, replacing the previous level's, since
            // unpacking writes to ours.
            fs::rename(ours, packed);
            line(what, double(sizeMiB),
                compare(
                    [&] {
                        waitFor([&](auto done) {
                            IKvZipCompression::UnCompressLargeFile(
                                packed, ours, [](float) {}, done);
                        });
                    },
                    [&] { plainInflate(packed, peer); }));
        }
        if (text && wanted("unzip text")) {
            // One large entry, packed by us and unpacked both ways.
            const std::string source = folder + "/source", archive = folder + "/one.zip";
            fs::create_directory(source);
            // Moved, not copied, which saves a second large file on disk. It has to follow the
            // levels above, as input no longer exists afterwards.
            fs::rename(input, source + "/entry");
            waitFor([&](auto done) { IKvZipCompression::ZipArchive(source, archive, {}, done, nullptr); });
            fs::remove_all(source);
            const std::string outOurs = folder + "/unzip-ours", outPeer = folder + "/unzip-peer";
            fs::create_directory(outOurs);
            fs::create_directory(outPeer);
            line("unzip text", double(sizeMiB),
                compare(
                    [&] {
                        // Called without waitFor, so the time taken is that until the call
                        // returns.
                        IKvZipCompression::UnzipArchive(
                            archive, outOurs, [](float) {}, [](auto) {}, nullptr);
                    },
                    [&] { plainUnzip(archive, outPeer); }));
            fs::remove_all(outOurs);
            fs::remove_all(outPeer);
            fs::remove(archive);
        }
        // Some of these may be gone already, such as input after the unzip case; fs::remove
        // accepts a missing path.
        fs::remove(input);
        fs::remove(ours);
        fs::remove(peer);
        fs::remove(folder + "/packed");
    }

    if (!only.empty()) {
        fs::remove_all(folder);
        return 0;
    }
    // In memory, no peer: 200 MB of text both ways.
    {
        const size_t memoryBytes = 200 * 1000 * 1000;
        writeData(folder + "/memory", memoryBytes, true);
        const auto input = IKvData::MallocData(folder + "/memory");
        fs::remove(folder + "/memory");
        std::shared_ptr<IKvData> packed, unpacked;
        double packTime = 0, unpackTime = 0;
        // The timer sits inside the peak measurement, so one run gives both figures and the time
        // leaves out the reading of /proc.
        const double packPeak = peakGrowthMiB([&] {
            packTime = KvBench::seconds([&] { packed = IKvZipCompression::CompressData(input, -1, nullptr); });
        });
        const double unpackPeak = peakGrowthMiB([&] {
            unpackTime = KvBench::seconds([&] { unpacked = IKvZipCompression::UncompressData(packed, nullptr); });
        });
        std::printf("CompressData text 200 MB: %.1f MB/s, peak %+.1f MiB\n", memoryBytes / packTime / 1e6, packPeak);
        // The closing word rests on the length alone, and a null result counts as WRONG.
        std::printf("UncompressData text 200 MB: %.1f MB/s, peak %+.1f MiB (%s)\n", memoryBytes / unpackTime / 1e6,
            unpackPeak, unpacked && unpacked->Length() == memoryBytes ? "intact" : "WRONG");
    }

    // Many small files: 10,000 of 4 KiB, packed and unpacked.
    {
        const std::string source = folder + "/many", archive = folder + "/many.zip", out = folder + "/many-out";
        fs::create_directory(source);
        const std::string contents(4096, 'k');
        for (int i = 0; i < 10000; ++i) {
            // Spreads the files over 20 folders of 500: file 1234 goes to d2/f1234. Creating a
            // folder that is already there is not an error.
            const std::string sub = source + "/d" + std::to_string(i / 500);
            fs::create_directory(sub);
            FILE *file = std::fopen((sub + "/f" + std::to_string(i)).c_str(), "wb");
            std::fwrite(contents.data(), 1, contents.size(), file);
            std::fclose(file);
        }
        const double packTime = KvBench::seconds(
            [&] { waitFor([&](auto done) { IKvZipCompression::ZipArchive(source, archive, {}, done, nullptr); }); });
        // Unlike the unzip folders above, out is not created beforehand, so that is left to the
        // call.
        const double unpackTime = KvBench::seconds([&] {
            IKvZipCompression::UnzipArchive(
                archive, out, {}, [](auto) {}, nullptr);
        });
        std::printf("ZipArchive 10000 files of 4 KiB: %.2f s (%.0f files/s)\n", packTime, 10000 / packTime);
        std::printf("UnzipArchive 10000 files of 4 KiB: %.2f s (%.0f files/s)\n", unpackTime, 10000 / unpackTime);
    }
    fs::remove_all(folder);
    return 0;
}

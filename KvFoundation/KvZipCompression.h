#pragma once

#include <Mirtavel/IKvZipCompression.h>

#include <functional>
#include <iosfwd>
#include <set>
#include <utility>

#include <sys/types.h>
#include <zip.h>

namespace Mirtavel
{
// Both loops move data in chunks of this size, in and out.
constexpr unsigned int kvZipChunk = 16384;

// The internal operations of IKvZipCompression; their records name them as the function.
class KvZipCompression
{
public:
    static std::shared_ptr<const IKvError> CompressStream(
        std::istream &input, std::ostream &output, int level, const IKvZipCompression::Progress &progress);
    static std::shared_ptr<const IKvError> UnCompressStream(
        std::istream &input, std::ostream &output, const IKvZipCompression::Progress &progress);

    // Folders already entered, by (st_dev, st_ino): a link back up the tree is walked once.
    using Visited = std::set<std::pair<dev_t, ino_t>>;
    static std::shared_ptr<const IKvError> WalkDir(
        const std::string &root, const std::string &folder, zip_t *archive, Visited &visited);
    static void CompleteWithZipError(int code, const IKvZipCompression::Completion &completion);
};

// Runs work on a detached thread; an exception that reaches the top is logged, never let out. Creating the
// thread may throw std::system_error to the caller.
void KvRunDetached(std::function<void()> work);
} // namespace Mirtavel

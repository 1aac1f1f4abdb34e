#pragma once

#include <Mirtavel/IKvData.h>
#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvUnzipArchiveOption.h>
#include <Mirtavel/IKvZipArchiveOption.h>

#include <functional>
#include <memory>
#include <string>

namespace Mirtavel
{
// zlib streams (RFC 1950) in memory and between files, and zip archives of whole folders.
// Progress is a percentage from 0 to 100. Callbacks may be empty; an empty completion means the outcome
// is not reported. Failures are records with code -1 (KvErrFailure).
class KVFOUNDATION_EXPORT IKvZipCompression
{
public:
    using Progress = std::function<void(float)>;
    using Completion = std::function<void(std::shared_ptr<const IKvError>)>;

    // zlib levels; any other zlib level may be passed as well.
    static const int CLNoCompression; // 0
    static const int CLBestSpeed; // 1
    static const int CLBestCompression; // 9
    static const int CLDefCompression; // -1

    // Null on failure, with the record stored through error when error is not null; on success *error is
    // left as it was. A null buffer, or a result longer than IKvData::KvMaxDataSize, is a failure.
    static std::shared_ptr<IKvData> CompressData(
        std::shared_ptr<const IKvData> data, int level, std::shared_ptr<const IKvError> *error);
    static std::shared_ptr<IKvData> UncompressData(
        std::shared_ptr<const IKvData> data, std::shared_ptr<const IKvError> *error);

    // Return at once; the work, progress and completion run on a detached thread of their own. The output
    // file is created or emptied even when the input cannot be opened, but never when it is the input.
    static void CompressLargeFile(const std::string &inputPath, const std::string &outputPath, int level,
        Progress progress, Completion completion);
    static void UnCompressLargeFile(
        const std::string &inputPath, const std::string &outputPath, Progress progress, Completion completion);

    // Packs the folder's tree (its own name not included) into a new archive on a detached thread; an
    // existing archive path is refused. The source files are read when the archive is written at the end,
    // so they must stay readable until the completion has been called.
    static void ZipArchive(const std::string &folder, const std::string &archivePath, Progress progress,
        Completion completion, std::shared_ptr<const IKvZipArchiveOption> option);
    // Extracts on the caller's thread and returns after the completion. Entries that would land outside the
    // folder, or be written through a link, are skipped; a damaged entry fails and leaves no file behind.
    static void UnzipArchive(const std::string &archivePath, const std::string &folder, Progress progress,
        Completion completion, std::shared_ptr<const IKvUnzipArchiveOption> option);
};
} // namespace Mirtavel

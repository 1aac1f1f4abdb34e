// The archive half of IKvZipCompression over libzip. Packing walks the folder depth first on a detached
// thread and lets libzip read and compress the files when the archive is closed. Extraction runs on the
// caller's thread and never trusts an entry: names are checked component by component, every folder on the
// way is opened from the output folder without following links, and each file is written beside its target
// under a temporary name and renamed in only once libzip has read it to its end with a good checksum.
#include "KvErrorAt.h"
#include "KvFileProvider_p.h"
#include "KvZipCompression.h"
#include "LINUX/KvPosixFile.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>
#include <Mirtavel/IKvStringHelper.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Mirtavel
{
namespace
{
// libzip is loaded at the first archive, not at every start of a program that links this library: with the
// OpenSSL it brings, it is the largest library the foundation would otherwise load. Never unloaded.
// clang-format off
#define KV_LIBZIP_FUNCTIONS(X) \
    X(zip_close) \
    X(zip_dir_add) \
    X(zip_discard) \
    X(zip_error_fini) \
    X(zip_error_init_with_code) \
    X(zip_error_strerror) \
    X(zip_fclose) \
    X(zip_file_add) \
    X(zip_file_strerror) \
    X(zip_fopen_index) \
    X(zip_fread) \
    X(zip_get_num_entries) \
    X(zip_open) \
    X(zip_register_progress_callback_with_state) \
    X(zip_source_file) \
    X(zip_source_free) \
    X(zip_stat_index) \
    X(zip_stat_init) \
    X(zip_strerror)
    // clang-format on

    struct LibZip {
#define KV_LIBZIP_MEMBER(name) decltype(&::name) name = nullptr;
        KV_LIBZIP_FUNCTIONS(KV_LIBZIP_MEMBER)
#undef KV_LIBZIP_MEMBER
        std::string failure; // empty once every function was found

        LibZip()
        {
            void *library = ::dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                const char *reason = ::dlerror();
                failure = reason ? reason : "libzip.so.4 could not be loaded";
                return;
            }
#define KV_LIBZIP_RESOLVE(name)                                                                                        \
    if (failure.empty() && !(name = reinterpret_cast<decltype(name)>(::dlsym(library, #name))))                        \
        failure = "libzip.so.4 has no " #name;
            KV_LIBZIP_FUNCTIONS(KV_LIBZIP_RESOLVE)
#undef KV_LIBZIP_RESOLVE
        }
    };
#undef KV_LIBZIP_FUNCTIONS

    const LibZip &libzip()
    {
        static const LibZip loaded;
        return loaded;
    }
} // namespace

std::shared_ptr<IKvZipArchiveOption> IKvZipArchiveOption::MallocZipArchiveOption()
{
    return nullptr;
}

std::shared_ptr<IKvUnzipArchiveOption> IKvUnzipArchiveOption::MallocUnzipArchiveOption()
{
    return nullptr;
}

void KvZipCompression::CompleteWithZipError(int code, const IKvZipCompression::Completion &completion)
{
    if (!completion)
        return;
    if (code == 0) {
        completion(KV_SUCCEED());
        return;
    }
    zip_error_t error;
    libzip().zip_error_init_with_code(&error, code);
    std::shared_ptr<const IKvError> record
        = KV_ERROR(KvErrFailure, "Error", "Zip Archive error %s", libzip().zip_error_strerror(&error));
    libzip().zip_error_fini(&error);
    completion(record);
}

std::shared_ptr<const IKvError> KvZipCompression::WalkDir(
    const std::string &root, const std::string &folder, zip_t *archive, Visited &visited)
{
    DIR *listing = ::opendir(folder.c_str());
    if (!listing) {
        const int error = errno;
        return KV_ERROR(KvErrFailure, "Error", "Failed to open input directory: %d, %s", error, std::strerror(error));
    }
    std::shared_ptr<const IKvError> outcome;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        const std::string entryName = path.substr(root.size() + 1);
        struct stat st;
        // stat follows links: a link to a folder is packed as that folder.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!visited.insert({ st.st_dev, st.st_ino }).second) {
                IKvLogConfig::Info("The folder %s was packed already, a link leads back to it.", path.c_str());
                continue;
            }
            if (libzip().zip_dir_add(archive, entryName.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
                outcome = KV_ERROR(
                    KvErrFailure, "Error", "Failed to add directory to zip : %s", libzip().zip_strerror(archive));
                break;
            }
            auto inner = WalkDir(root, path, archive, visited);
            if (!inner->Succeed()) {
                outcome = inner;
                break;
            }
            continue;
        }
        zip_source_t *source = libzip().zip_source_file(archive, path.c_str(), 0, 0);
        if (!source) {
            outcome = KV_ERROR(KvErrFailure, "Error", "Failed to add file to zip : %s", libzip().zip_strerror(archive));
            break;
        }
        if (libzip().zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            libzip().zip_source_free(source);
            outcome = KV_ERROR(KvErrFailure, "Error", "Failed to add file to zip: %s", libzip().zip_strerror(archive));
            break;
        }
    }
    ::closedir(listing);
    return outcome ? outcome : KV_SUCCEED();
}

void IKvZipCompression::ZipArchive(const std::string &folder, const std::string &archivePath, Progress progress,
    Completion completion, std::shared_ptr<const IKvZipArchiveOption> option)
{
    option.reset();
    KvRunDetached([folder, archivePath, progress = std::move(progress), completion = std::move(completion)] {
        if (!libzip().failure.empty()) {
            if (completion)
                completion(KV_ERROR_AT(
                    "operator ()", KvErrFailure, "Error", "Zip Archive error %s", libzip().failure.c_str()));
            return;
        }
        int code = 0;
        zip_t *archive = libzip().zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
        if (!archive) {
            KvZipCompression::CompleteWithZipError(code, completion);
            return;
        }
        if (progress)
            libzip().zip_register_progress_callback_with_state(
                archive, 0.0,
                [](zip_t *, double fraction, void *state) {
                    (*static_cast<const Progress *>(state))(static_cast<float>(fraction * 100.0));
                },
                nullptr, const_cast<Progress *>(&progress));
        KvZipCompression::Visited visited;
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0)
            visited.insert({ st.st_dev, st.st_ino });
        auto outcome = KvZipCompression::WalkDir(folder, folder, archive, visited);
        if (libzip().zip_close(archive) != 0) {
            if (outcome->Succeed())
                outcome = KV_ERROR_AT(
                    "operator ()", KvErrFailure, "Error", "Zip Archive error %s", libzip().zip_strerror(archive));
            libzip().zip_discard(archive);
        }
        if (completion)
            completion(outcome);
    });
}

namespace
{
    constexpr char unzipFunction[] = "UnzipArchive";

    // The entry name as components, or false when it could lead out of the folder: an absolute name, a
    // "..", or an empty component. Both separators count, since archives made on Windows use either.
    bool safeComponents(const std::string &name, bool *isFolder, std::vector<std::string> *components)
    {
        if (name.empty() || name.front() == '/' || name.front() == '\\')
            return false;
        std::string rest = name;
        *isFolder = rest.back() == '/';
        if (*isFolder)
            rest.pop_back();
        components->clear();
        std::string::size_type start = 0;
        for (;;) {
            const auto end = rest.find_first_of("/\\", start);
            const std::string component
                = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (component.empty() || component == ".." || component.find('\0') != std::string::npos)
                return false;
            components->push_back(component);
            if (end == std::string::npos)
                return true;
            start = end + 1;
        }
    }

    // Opens the folder named by the first count components below root, never through a link; with create,
    // missing folders are made on the way. -1 when any step fails.
    int openFolder(int root, const std::vector<std::string> &components, size_t count, bool create)
    {
        int dir = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
        for (size_t i = 0; i < count && dir >= 0; ++i) {
            if (create)
                ::mkdirat(dir, components[i].c_str(), 0777);
            const int next = ::openat(dir, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(dir);
            dir = next;
        }
        return dir;
    }

    // A new file beside the target, for the whole entry to be written into before it takes the target's
    // name. Its name starts with a dot and never collides with an existing one.
    int createPartFile(int dir, const std::string &leaf, std::string *partName)
    {
        thread_local std::mt19937 engine { std::random_device {}() };
        for (int attempt = 0; attempt < 100; ++attempt) {
            *partName = "." + leaf.substr(0, 200) + "." + std::to_string(engine() % 100000000u) + ".part";
            const int fd = ::openat(dir, partName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }

    std::shared_ptr<const IKvError> extractFile(zip_t *archive, zip_uint64_t index, const zip_stat_t &stat, int root,
        const std::vector<std::string> &components, const std::string &target, IKvData &buffer)
    {
        zip_file_t *entry = libzip().zip_fopen_index(archive, index, 0);
        if (!entry)
            return KV_ERROR_AT(
                unzipFunction, KvErrFailure, "Error", "Zip Archive error %s", libzip().zip_strerror(archive));
        // Many tools store "a/b.txt" without an entry "a/": its folders are made as a folder entry's would be.
        KvPosixFile dir(openFolder(root, components, components.size() - 1, true));
        const std::string &leaf = components.back();
        struct stat existing;
        // An existing target is replaced only when it is a regular file: never a link or a folder.
        const bool blocked = dir.valid() && ::fstatat(dir.fd(), leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISREG(existing.st_mode);
        std::string partName;
        KvPosixFile part(dir.valid() && !blocked ? createPartFile(dir.fd(), leaf, &partName) : -1);
        if (!part.valid()) {
            libzip().zip_fclose(entry);
            return KV_ERROR_AT(
                unzipFunction, KvErrFailure, "Error", "Can't create file %s for extract.", target.c_str());
        }
        std::shared_ptr<const IKvError> record;
        zip_uint64_t total = 0;
        // Read to the end, not to the recorded size: libzip checks the checksum only on the read that
        // finds the end, and an entry shorter than its record never reaches the recorded size.
        for (;;) {
            const zip_int64_t got = libzip().zip_fread(entry, buffer.Bytes(), buffer.Length());
            if (got < 0) {
                record = KV_ERROR_AT(
                    unzipFunction, KvErrFailure, "Error", "Zip Archive error %s", libzip().zip_file_strerror(entry));
                break;
            }
            if (got == 0)
                break;
            total += static_cast<zip_uint64_t>(got);
            if (const int error = KvWriteFully(part.fd(), buffer.Bytes(), static_cast<size_t>(got))) {
                record = KV_ERROR_AT(unzipFunction, KvErrFailure, "Error", "Can't write file %s for extract: %s",
                    target.c_str(), std::strerror(error));
                break;
            }
        }
        if (!record && (stat.valid & ZIP_STAT_SIZE) && total != stat.size) {
            zip_error_t error;
            libzip().zip_error_init_with_code(&error, ZIP_ER_INCONS);
            record = KV_ERROR_AT(unzipFunction, KvErrFailure, "Error",
                "Zip Archive error %s: %s holds %llu of %llu bytes", libzip().zip_error_strerror(&error), stat.name,
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(stat.size));
            libzip().zip_error_fini(&error);
        }
        const int closed = libzip().zip_fclose(entry);
        if (!record && closed != 0) {
            zip_error_t error;
            libzip().zip_error_init_with_code(&error, closed);
            record = KV_ERROR_AT(
                unzipFunction, KvErrFailure, "Error", "Zip Archive error %s", libzip().zip_error_strerror(&error));
            libzip().zip_error_fini(&error);
        }
        if (const int error = part.close(); !record && error != 0)
            record = KV_ERROR_AT(unzipFunction, KvErrFailure, "Error", "Can't write file %s for extract: %s",
                target.c_str(), std::strerror(error));
        if (!record && ::renameat(dir.fd(), partName.c_str(), dir.fd(), leaf.c_str()) != 0)
            record = KV_ERROR_AT(
                unzipFunction, KvErrFailure, "Error", "Can't create file %s for extract.", target.c_str());
        if (record)
            ::unlinkat(dir.fd(), partName.c_str(), 0);
        return record;
    }
} // namespace

void IKvZipCompression::UnzipArchive(const std::string &archivePath, const std::string &folder, Progress progress,
    Completion completion, std::shared_ptr<const IKvUnzipArchiveOption> option)
{
    option.reset();
    auto finish = [&completion](const std::shared_ptr<const IKvError> &outcome) {
        if (completion)
            completion(outcome);
    };
    if (!KvPathExists(folder)) {
        if (!IKvFileProvider::CreateDir(folder)->Succeed())
            return finish(KV_ERROR(KvErrFailure, "Error", "Failed to create output path %s.", folder.c_str()));
    }
    if (!libzip().failure.empty())
        return finish(KV_ERROR(KvErrFailure, "Error", "Zip Archive error %s", libzip().failure.c_str()));
    int code = 0;
    zip_t *archive = libzip().zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
    if (!archive)
        return KvZipCompression::CompleteWithZipError(code, completion);
    // Everything is written below the folder's real location, reached through this one descriptor.
    char *canonical = ::realpath(folder.c_str(), nullptr);
    KvPosixFile root(canonical ? ::open(canonical, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    std::free(canonical);
    auto buffer = IKvData::MallocData(kvZipChunk);
    if (!root.valid() || !buffer->Bytes()) {
        libzip().zip_discard(archive);
        return finish(KV_ERROR(KvErrFailure, "Error", "Failed to create output path %s.", folder.c_str()));
    }
    std::shared_ptr<const IKvError> outcome = KV_SUCCEED();
    const zip_int64_t count = libzip().zip_get_num_entries(archive, 0);
    std::vector<std::string> components;
    for (zip_int64_t index = 0; index < count; ++index) {
        if (progress)
            progress(static_cast<float>(index * 100.0 / count));
        zip_stat_t stat;
        libzip().zip_stat_init(&stat);
        if (libzip().zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME)) {
            outcome = KV_ERROR(KvErrFailure, "Error", "Zip Archive error %s", libzip().zip_strerror(archive));
            continue;
        }
        bool isFolder = false;
        if (!safeComponents(stat.name, &isFolder, &components)) {
            IKvLogConfig::Info(
                "The entry %s of %s would leave the output folder; skipped.", stat.name, archivePath.c_str());
            continue;
        }
        if (isFolder) {
            KvPosixFile made(openFolder(root.fd(), components, components.size(), true));
            continue;
        }
        auto record = extractFile(archive, static_cast<zip_uint64_t>(index), stat, root.fd(), components,
            IKvFileProvider::AppendPathComponent(folder, stat.name), *buffer);
        if (record)
            outcome = record;
    }
    if (libzip().zip_close(archive) != 0)
        libzip().zip_discard(archive);
    finish(outcome);
}
} // namespace Mirtavel

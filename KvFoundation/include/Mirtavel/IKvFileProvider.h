#pragma once

#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mirtavel
{
// Paths, names and file operations. Paths are UTF-8 with "/" as the separator. Operations never follow
// symbolic links: a link is sized 0, removed, moved and copied as the link itself.
class KVFOUNDATION_EXPORT IKvFileProvider
{
public:
    enum PathName : int32_t {
        PathHome = 0,
        PathDocuments = 1,
        PathMusic = 2,
        PathVideos = 3,
        PathPictures = 4,
        PathAppData = 7, // $XDG_CONFIG_HOME/<program name>; 5, 6 and unknown values give the desktop
    };

    // Known folders and names of the process.
    static std::string GetTmpPath();
    static std::string GetApplicationPath();
    static std::string GetApplicationName();
    static std::string GetModulePath(const std::string &moduleName);
    static std::string GetGenericPath(PathName which);

    // Names.
    static std::string CreateRandomString(int count);
    static std::string CreateRandomFileName(const std::string &extension, int count);
    static std::string GenerateUUIDString();
    static std::string FilesystemIllegalCharset();
    static std::string ReplaceIllegalChar(const std::string &name, char replacement);
    static unsigned int MaxPathFileLength();
    static std::string MakeValidFilenameAtPath(
        const std::string &name, const std::string &extension, const std::string &folder);
    static std::string CreateUniquePathFile(
        const std::string &name, const std::string &extension, const std::string &folder);

    // Path pieces: pure string functions.
    static std::string AppendPathComponent(const std::string &path, const std::string &component);
    static std::string AppendPathExtension(const std::string &path, const std::string &extension);
    static std::string PathExtension(const std::string &path);
    static std::string URLExtension(const std::string &url);
    static std::string LastPathComponent(const std::string &path);
    static std::string RemovePathExtension(const std::string &path);
    static std::string RemoveLastPathComponent(const std::string &path);

    // Sizes as text, in the C locale whatever the process locale is.
    static std::string FormatSize(uint64_t size, int precision);
    static std::string FormatSizeWithCommas(uint64_t size);

    // Tests.
    static bool PathFileExist(const std::string &path);
    static bool IsDirectory(const std::string &path);
    static bool IsRegularFile(const std::string &path);
    static bool IsDirectoryWritable(const std::string &path);

    // Throw std::filesystem::filesystem_error for a path that is missing or cannot be read.
    static uint64_t GetPathFileSize(const std::string &path);
    static uint64_t GetPathFileDiskSize(const std::string &path);

    // False when the file cannot be created or any byte cannot be written. Text mode writes "\n" as "\r\n".
    static bool NewFile(const std::string &path, const unsigned char *data, int size, bool textMode);
    static std::shared_ptr<const IKvError> CreateDir(const std::string &path);

    static std::shared_ptr<const IKvError> RemoveFile(const std::string &path);
    static std::shared_ptr<const IKvError> RemoveDir(const std::string &path);
    static std::shared_ptr<const IKvError> RemovePathFile(const std::string &path);
    static std::shared_ptr<const IKvError> DeleteDirectoryRecursively(const std::string &path);

    // A file moves to the full destination path; a folder moves into destinationFolder. Nothing but the
    // destination itself is ever replaced, and only when overwrite allows it; across file systems the
    // copy is checked before the source goes, and on any error the source stays.
    static std::shared_ptr<const IKvError> MvFile(
        const std::string &source, const std::string &destination, bool overwrite);
    static std::shared_ptr<const IKvError> MoveDir(
        const std::string &source, const std::string &destinationFolder, bool overwrite);
    static std::shared_ptr<const IKvError> MovePathFile(
        const std::string &source, const std::string &destination, bool overwrite);
    static std::shared_ptr<const IKvError> CpFile(
        const std::string &source, const std::string &destination, bool overwrite);
    static std::shared_ptr<const IKvError> CopyDir(
        const std::string &source, const std::string &destinationFolder, bool overwrite);
    static std::shared_ptr<const IKvError> CopyPathFile(
        const std::string &source, const std::string &destination, bool overwrite);

    // Null on success. The path is handed over as one argument, never through a command text.
    static std::shared_ptr<const IKvError> OpenFile(const std::string &path, std::string application);
    // Starts path with the arguments as its argv; always null.
    static std::shared_ptr<const IKvError> OpenApplication(const std::string &path, std::vector<std::string> arguments);
};
} // namespace Mirtavel

/*
 * Finds the user's configuration folder, the running executable, a loaded shared library and a
 * temporary folder closed to other users. For the two folders an environment variable is tried
 * first, then a path built from the home or cache folder. Nothing is cached, so a later call sees
 * a changed environment. Every lookup reports failure as an empty string, which callers must test
 * before appending to it.
 */
#include "KvKnownFolders.h"

#include <Mirtavel/IKvFileProvider.h>

#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    std::string homeFolder()
    {
        if (const char *home = std::getenv("HOME"); home && *home)
            return home;
        struct passwd entry;
        struct passwd *found = nullptr;
        char buffer[4096];
        // A user without an entry also gives 0, with found left null, so both are tested.
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            return found->pw_dir;
        return std::string();
    }

    // Owned by us, a real folder (not a link), nobody else may enter.
    bool isPrivateFolder(const std::string &path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
            && (st.st_mode & 077) == 0;
    }

    bool makePrivateFolder(const std::string &path)
    {
        // mkdir leaves an existing folder's owner and mode as they are, hence the check below even
        // after EEXIST.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        return isPrivateFolder(path);
    }

    std::string stripLibraryName(std::string name)
    {
        if (name.compare(0, 3, "lib") == 0)
            name.erase(0, 3);
        // Cuts only where ".so" ends the name or a dot follows: "libfoo.so.1.2" becomes "foo",
        // "foo.sort" stays whole.
        if (const auto so = name.find(".so"); so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.'))
            name.erase(so);
        return name;
    }
} // namespace

std::string KvConfigHome()
{
    // A relative or empty value is ignored.
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string KvExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path without an error, so a full buffer counts as failure. It adds no
    // terminator either, hence the explicit length below.
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, size_t(length));
}

std::string KvLoadedModulePath(const std::string &moduleName)
{
    struct Search {
        std::string wanted;
        std::string found;
    } search { moduleName, std::string() };
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) -> int {
            auto *search = static_cast<Search *>(data);
            if (!info->dlpi_name || !*info->dlpi_name)
                return 0;
            const std::string path = info->dlpi_name;
            const std::string name = path.substr(path.rfind('/') + 1);
            // "foo" finds "/usr/lib/libfoo.so.2"; the first match wins, as returning 1 ends the
            // iteration.
            if (name == search->wanted || stripLibraryName(name) == stripLibraryName(search->wanted)) {
                search->found = path;
                return 1;
            }
            return 0;
        },
        &search);
    return search.found;
}

std::string KvPrivateTemporaryFolder()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && isPrivateFolder(runtime))
        return std::string(runtime) + "/";
    const std::string cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
    const std::string name = IKvFileProvider::GetApplicationName();
    if (cache.empty() || name.empty())
        return std::string();
    // mkdir makes one level at a time, so parents come first. Their results can be ignored:
    // without them, making "tmp" fails.
    const std::string program = cache + "/" + name;
    ::mkdir(cache.c_str(), 0700);
    ::mkdir(program.c_str(), 0700);
    if (!makePrivateFolder(program + "/tmp"))
        return std::string();
    return program + "/tmp/";
}
} // namespace Mirtavel

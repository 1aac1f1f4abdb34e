/*
 * Tells which browsers run, kills them, and works out the desktop's default one. The process
 * functions pass a visitor to KvVisitProcesses and decide by KvIsBrowserProcess; the visitor
 * returns false once its answer is settled. The default browser is found without looking at
 * processes: the folders come from the environment, defaultHandler searches their list files for a
 * desktop id, and the id, or failing that the program in its desktop file, goes to
 * IKvBrowserState::BrowserFromName. Nothing is kept between calls.
 */
#include "KvBrowserLinux.h"

#include "KvProcTable.h"
#include "KvSystemFiles.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace Mirtavel
{
namespace
{
    std::string environment(const char *name)
    {
        const char *value = std::getenv(name);
        return value ? value : "";
    }

    // An XDG folder variable; fallback when it is unset or empty.
    std::string xdgFolder(const char *name, const std::string &fallback)
    {
        const std::string value = environment(name);
        return value.empty() ? fallback : value;
    }

    // Empty parts are dropped: "a::b:" split at ':' gives "a" and "b".
    std::vector<std::string> split(const std::string &text, char separator)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(separator, start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

    std::string trimmed(const std::string &text)
    {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    }

    // The value of key in group of a desktop-entry style file; "" when absent.
    std::string entryValue(const std::string &path, const std::string &group, const std::string &key)
    {
        std::string text;
        KvReadSmallFile(path, &text, 1024 * 1024);
        std::istringstream file(text);
        std::string line;
        bool inGroup = false;
        while (std::getline(file, line)) {
            line = trimmed(line);
            if (line.empty() || line[0] == '#')
                continue;
            if (line[0] == '[') {
                inGroup = line == "[" + group + "]";
                continue;
            }
            const size_t equals = line.find('=');
            // The whole key must match, so "Exec" passes over "TryExec" and "Exec[de]". The first
            // '=' divides the line, so the value may hold more of them, and the first match ends
            // the search even when its value is empty.
            if (inGroup && equals != std::string::npos && trimmed(line.substr(0, equals)) == key)
                return trimmed(line.substr(equals + 1));
        }
        return std::string();
    }

    // The folders holding mimeapps.list files, in the order they are asked, and those holding desktop files.
    struct XdgFolders {
        std::vector<std::string> lists;
        std::vector<std::string> applications;
    };

    XdgFolders xdgFolders()
    {
        const std::string home = environment("HOME");
        XdgFolders folders;
        folders.lists.push_back(xdgFolder("XDG_CONFIG_HOME", home + "/.config"));
        for (const std::string &folder : split(xdgFolder("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
            folders.lists.push_back(folder);
        folders.applications.push_back(xdgFolder("XDG_DATA_HOME", home + "/.local/share") + "/applications");
        for (const std::string &folder : split(xdgFolder("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
            folders.applications.push_back(folder + "/applications");
        // Appended last, so a list in a configuration folder is asked before one lying beside the
        // desktop files.
        folders.lists.insert(folders.lists.end(), folders.applications.begin(), folders.applications.end());
        return folders;
    }

    // The first desktop id that a mimeapps.list names as the default for the type; "" when none does.
    std::string defaultHandler(const XdgFolders &folders, const std::vector<std::string> &desktops, const char *type)
    {
        for (const std::string &folder : folders.lists) {
            std::vector<std::string> files;
            // For desktops "ubuntu" and "gnome" a folder is asked for ubuntu-mimeapps.list,
            // gnome-mimeapps.list, then mimeapps.list; the next folder is reached when all three
            // name nothing.
            for (const std::string &desktop : desktops)
                files.push_back(folder + "/" + desktop + "-mimeapps.list");
            files.push_back(folder + "/mimeapps.list");
            for (const std::string &file : files) {
                for (const std::string &id : split(entryValue(file, "Default Applications", type), ';')) {
                    const std::string desktopID = trimmed(id);
                    if (!desktopID.empty())
                        return desktopID;
                }
            }
        }
        return std::string();
    }

    // The program an Exec line starts: its first word, unquoted.
    std::string programOf(const std::string &exec)
    {
        // A quoted program may hold blanks: "/opt/my app/run" %U gives /opt/my app/run. A
        // backslash takes the next character as it is, and a missing closing quote takes the rest
        // of the line.
        if (!exec.empty() && exec[0] == '"') {
            std::string word;
            for (size_t at = 1; at < exec.size() && exec[at] != '"'; ++at) {
                if (exec[at] == '\\' && at + 1 < exec.size())
                    ++at;
                word += exec[at];
            }
            return word;
        }
        return exec.substr(0, exec.find_first_of(" \t"));
    }
} // namespace

bool KvIsBrowserProcess(KvDownloadBrowser browser, const KvProcEntry &entry)
{
    // The executables the vendors' packages run, by the name of the file they exec: launch scripts
    // (google-chrome, microsoft-edge, brave-browser) exec these and are no process of their own once running.
    static const struct {
        KvDownloadBrowser browser;
        const char *executable;
    } table[] = { { KvDownloadBrowserOpera, "opera" }, { KvDownloadBrowserChrome, "chrome" },
        { KvDownloadBrowserChromium, "chromium" }, { KvDownloadBrowserFirefox, "firefox" },
        { KvDownloadBrowserFirefox, "firefox-esr" }, { KvDownloadBrowserBrave, "brave" },
        { KvDownloadBrowserEdge, "msedge" }, { KvDownloadBrowserVivaldi, "vivaldi-bin" } };
    if (!entry.fromExecutable)
        return false;
    for (const auto &row : table)
        if (row.browser == browser && entry.name == row.executable)
            return true;
    return false;
}

int KvKillBrowserProcesses(KvDownloadBrowser browser)
{
    int failure = 0;
    const int error = KvVisitProcesses([&](const KvProcEntry &entry) {
        if (!KvIsBrowserProcess(browser, entry))
            return true;
        // Gone meanwhile is what was wanted.
        if (::kill(static_cast<pid_t>(entry.pid), SIGKILL) != 0 && errno != ESRCH) {
            // The visitor asks to stop here, so processes further on are not signalled, while
            // matching ones before this have been.
            failure = errno;
            return false;
        }
        return true;
    });
    // An error of the walk itself comes before one from kill.
    return error ? error : failure;
}

KvDownloadBrowser KvFirstRunningBrowser(const KvDownloadBrowser *browsers, int count)
{
    // The best index so far; just the candidates before it are still tried. Given Firefox, Chrome,
    // Opera, a chrome process sets it to 1, later processes are compared with Firefox alone, and a
    // firefox process makes it 0 and ends the walk.
    int first = count;
    const int error = KvVisitProcesses([&](const KvProcEntry &entry) {
        for (int i = 0; i < first; ++i) {
            if (KvIsBrowserProcess(browsers[i], entry)) {
                first = i;
                break;
            }
        }
        return first > 0;
    });
    // A failed walk is logged and no more: a browser found before the error is still returned.
    if (error != 0)
        IKvLogConfig::Info(KV_ERRNO_ERROR(error));
    return first < count ? browsers[first] : KvDownloadBrowserNone;
}

KvDownloadBrowser KvDefaultBrowserFromXdg()
{
    std::vector<std::string> desktops;
    for (std::string desktop : split(environment("XDG_CURRENT_DESKTOP"), ':')) {
        // The list files carry the desktop's name in lower case: "ubuntu:GNOME" gives ubuntu and
        // gnome. Plain ASCII arithmetic keeps the result independent of the locale.
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
            [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
        desktops.push_back(desktop);
    }
    const XdgFolders folders = xdgFolders();
    // The folders are all searched for https before http is asked, so an https entry in the last
    // folder wins over an http entry in the first.
    std::string id = defaultHandler(folders, desktops, "x-scheme-handler/https");
    if (id.empty())
        id = defaultHandler(folders, desktops, "x-scheme-handler/http");
    // The id is joined to folder names below, and a slash in it could lead to a file elsewhere.
    if (id.empty() || id.find('/') != std::string::npos)
        return KvDownloadBrowserNone;
    const KvDownloadBrowser byID = IKvBrowserState::BrowserFromName(id);
    if (byID != KvDownloadBrowserNone)
        return byID;
    for (const std::string &folder : folders.applications) {
        const std::string exec = entryValue(folder + "/" + id, "Desktop Entry", "Exec");
        // The first folder with an Exec line decides, even when its program is no known browser: a
        // user's desktop file hides the system's of the same id. The line "/usr/bin/firefox %u" is
        // reduced to firefox.
        if (!exec.empty())
            return IKvBrowserState::BrowserFromName(IKvFileProvider::LastPathComponent(programOf(exec)));
    }
    return KvDownloadBrowserNone;
}
} // namespace Mirtavel

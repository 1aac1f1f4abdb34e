// IKvFileProvider: known folders, names and path strings. Nothing here touches a file except
// CreateUniquePathFile's existence test and the folder lookups.
#include "KvFileProvider_p.h"
#include "LINUX/KvKnownFolders.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>
#include <Mirtavel/IKvStringHelper.h>

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QUuid>

#include <charconv>
#include <mutex>
#include <random>

namespace Mirtavel
{
namespace
{
    // Holds the path separator too, so a name cleaned with this set stays a single path component.
    constexpr char illegalCharacters[] = "<>:\"/\\|?*^";
    // 62 characters, indexes 0 to 61; the range drawn in CreateRandomString must change with this
    // length.
    constexpr char randomAlphabet[] = "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // MakeValidFilenameAtPath keeps 8 characters of this in reserve, which is where its 251 comes
    // from: 259 - 8.
    constexpr unsigned int maxPathLength = 259;

    // Index of the separator that ends the parent part: a single trailing separator is not counted.
    std::string::size_type parentSeparator(const std::string &path)
    {
        // Without this test size() - 1 would wrap around on an empty path.
        if (path.empty())
            return std::string::npos;
        std::string::size_type end = path.size() - 1;
        if (path[end] == kvSeparator) {
            // "/" alone has no parent part.
            if (end == 0)
                return std::string::npos;
            --end;
        }
        // For "/a/b/" the search starts at 'b' (index 3) and finds index 2; for "b" it finds
        // nothing.
        return path.rfind(kvSeparator, end);
    }

    // Index of the dot of the extension, when it comes after the last separator.
    std::string::size_type extensionDot(const std::string &path)
    {
        const auto dot = path.rfind('.');
        const auto separator = path.rfind(kvSeparator);
        // A dot before the last separator belongs to a folder: "/a.b/c" has its dot at 2 and its
        // separator at 4, so it has no extension.
        if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
            return std::string::npos;
        return dot;
    }

    // Qt returns an empty string when it cannot determine the location, and it does not promise
    // that the folder exists.
    std::string standardFolder(QStandardPaths::StandardLocation location)
    {
        return IKvStringHelper::Trimmed(QStandardPaths::writableLocation(location).toStdString());
    }

    // Drops a trailing high surrogate so a cut never splits a character in two.
    QString leftUtf16(const QString &text, qsizetype units)
    {
        // left() returns the whole text when it is no longer than units, so only a real cut can
        // part a surrogate pair.
        QString left = text.left(units);
        if (!left.isEmpty() && left.back().isHighSurrogate())
            left.chop(1);
        return left;
    }
} // namespace

std::string IKvFileProvider::GetTmpPath()
{
    return KvPrivateTemporaryFolder();
}

// The folder that holds the executable, without a trailing separator unless it is the root.
std::string IKvFileProvider::GetApplicationPath()
{
    return RemoveLastPathComponent(KvExecutablePath());
}

// "/opt/tool.bin" becomes "/opt/tool" and then "tool". Only the last extension is dropped.
std::string IKvFileProvider::GetApplicationName()
{
    return LastPathComponent(RemovePathExtension(KvExecutablePath()));
}

// Returns the folder of a loaded module, not the module's own path, and "" when the lookup finds
// none.
std::string IKvFileProvider::GetModulePath(const std::string &moduleName)
{
    const std::string path = KvLoadedModulePath(moduleName);
    if (path.empty()) {
        IKvLogConfig::Info("Failed get module %s handle.", moduleName.c_str());
        // The lookup reports failure only by an empty path, so the logged error is always ENOENT
        // and not the current errno.
        IKvLogConfig::Info("Error %s.", KV_ERRNO_ERROR(ENOENT)->FormatText().c_str());
        return std::string();
    }
    return RemoveLastPathComponent(path);
}

// A value without a case of its own leaves the switch and gets the desktop folder.
std::string IKvFileProvider::GetGenericPath(PathName which)
{
    switch (which) {
    case PathHome:
        // The home folder itself: the desktop's parent is wrong when the desktop is home.
        return IKvStringHelper::Trimmed(QDir::homePath().toStdString());
    case PathDocuments:
        return standardFolder(QStandardPaths::DocumentsLocation);
    case PathMusic:
        return standardFolder(QStandardPaths::MusicLocation);
    case PathVideos:
        return standardFolder(QStandardPaths::MoviesLocation);
    case PathPictures:
        return standardFolder(QStandardPaths::PicturesLocation);
    case PathAppData: {
        const std::string config = IKvStringHelper::Trimmed(KvConfigHome());
        // An empty config folder must stay empty: AppendPathComponent would return the bare
        // application name, a path relative to the current folder.
        return config.empty() ? std::string() : AppendPathComponent(config, GetApplicationName());
    }
    }
    return standardFolder(QStandardPaths::DesktopLocation);
}

std::string IKvFileProvider::CreateRandomString(int count)
{
    if (count <= 0)
        return std::string();
    // Seeded from the system's entropy, so processes started in the same second draw different names.
    static std::mutex lock;
    static std::mt19937 engine { std::random_device {}() };
    std::uniform_int_distribution<int> pick(0, 61);
    std::string text(size_t(count), '\0');
    // The engine is shared by all threads and each draw changes its state, so the lock covers the
    // whole loop. The distribution is local and needs none.
    const std::lock_guard<std::mutex> guard(lock);
    for (char &c : text)
        c = randomAlphabet[pick(engine)];
    return text;
}

// With a count of 0 or less the random part is empty and only the extension is left, such as
// ".txt".
std::string IKvFileProvider::CreateRandomFileName(const std::string &extension, int count)
{
    return AppendPathExtension(CreateRandomString(count), extension);
}

// 36 characters in the 8-4-4-4-12 form with hyphens.
std::string IKvFileProvider::GenerateUUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string IKvFileProvider::FilesystemIllegalCharset()
{
    return illegalCharacters;
}

// Swaps byte for byte, so the length stays the same. The illegal characters are all ASCII, so the
// bytes of a multi-byte UTF-8 character are never hit. "a/b:c" with '_' gives "a_b_c".
std::string IKvFileProvider::ReplaceIllegalChar(const std::string &name, char replacement)
{
    const std::string illegal = illegalCharacters;
    // An illegal replacement would put back what the loop removes, so a space takes its place:
    // "a/b" with '*' gives "a b".
    if (illegal.find(replacement) != std::string::npos) {
        IKvLogConfig::Warning("The replace char %c is illegal.", replacement);
        replacement = ' ';
    }
    std::string cleaned = name;
    for (char &c : cleaned) {
        if (illegal.find(c) != std::string::npos)
            c = replacement;
    }
    return cleaned;
}

unsigned int IKvFileProvider::MaxPathFileLength()
{
    return maxPathLength;
}

// Returns only the file name, without folder or extension; these two just use up part of the
// length limit. The result is "" when they leave no room.
std::string IKvFileProvider::MakeValidFilenameAtPath(
    const std::string &name, const std::string &extension, const std::string &folder)
{
    // Cleaning comes first and trimming last, because replaced characters can leave spaces at
    // either end.
    const std::string cleaned = ReplaceIllegalChar(name, ' ');
    const size_t total = folder.size() + 8 + extension.size() + cleaned.size();
    if (total < maxPathLength)
        return IKvStringHelper::Trimmed(cleaned);
    IKvLogConfig::Warning("Path filename is too long (must lower than %d)", int(maxPathLength));
    IKvLogConfig::Warning("Path: %s \nFile name: %s.%s\n", folder.c_str(), name.c_str(), extension.c_str());
    // Folder and extension leave no room for even one character: no name fits, so none is given.
    if (extension.size() + folder.size() + 3 >= maxPathLength || extension.size() + folder.size() > 251) {
        IKvLogConfig::Fatal("Path is too long(over %d) and it can't trunc.", int(maxPathLength));
        return std::string();
    }
    // The test above has ruled out a sum over 251, so this unsigned subtraction cannot wrap. With
    // a folder of 100 and an extension of 3, an ASCII name of 200 is cut to 148.
    const auto keep = qsizetype(251 - extension.size() - folder.size());
    return IKvStringHelper::Trimmed(leftUtf16(QString::fromStdString(cleaned), keep).toStdString());
}

// Tries "a.txt", then "a_1.txt", "a_2.txt" and so on until nothing stands at the path. A dangling
// link counts as taken. No file is created: the path was free only at the moment of the test.
std::string IKvFileProvider::CreateUniquePathFile(
    const std::string &name, const std::string &extension, const std::string &folder)
{
    const std::string base = AppendPathComponent(folder, name);
    std::string candidate = AppendPathExtension(base, extension);
    for (uint64_t n = 1; KvPathExists(candidate); ++n)
        candidate = AppendPathExtension(base + "_" + std::to_string(n), extension);
    return candidate;
}

// Adds a separator only when path lacks one at its end. An empty path gives the component alone,
// so the result stays relative. A separator at the start of component is kept: "a" and "/b" give
// "a//b".
std::string IKvFileProvider::AppendPathComponent(const std::string &path, const std::string &component)
{
    if (path.empty())
        return component;
    if (path.back() == kvSeparator)
        return path + component;
    return path + kvSeparator + component;
}

// Takes the extension with or without its dot: "txt" and ".txt" both turn "a" into "a.txt". An
// empty one adds no dot.
std::string IKvFileProvider::AppendPathExtension(const std::string &path, const std::string &extension)
{
    if (extension.empty())
        return path;
    if (extension.front() == '.')
        return path + extension;
    return path + "." + extension;
}

// Returned without the dot: "c.tar.gz" gives "gz". A name that ends in a dot gives "", just like a
// name with no dot.
std::string IKvFileProvider::PathExtension(const std::string &path)
{
    const auto dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string IKvFileProvider::URLExtension(const std::string &url)
{
    const auto dot = url.rfind('.');
    // A '/' after the last dot means that the dot belongs to the host or a folder.
    if (dot == std::string::npos || url.find('/', dot) != std::string::npos)
        return std::string();
    const auto query = url.find('?', dot);
    // Stops before the '?': in "x/a.png?w=2" the dot is at 3 and the query at 7, so 7 - 3 - 1 = 3
    // characters remain, "png".
    return url.substr(dot + 1, query == std::string::npos ? std::string::npos : query - dot - 1);
}

// A trailing separator stays in the result: "/a/b/" gives "b/". A path without a parent part comes
// back whole, "/" included.
std::string IKvFileProvider::LastPathComponent(const std::string &path)
{
    const auto separator = parentSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string IKvFileProvider::RemovePathExtension(const std::string &path)
{
    const auto dot = extensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// "/a/b" and "/a/b/" both give "/a"; "b" and "/" give "".
std::string IKvFileProvider::RemoveLastPathComponent(const std::string &path)
{
    const auto separator = parentSeparator(path);
    if (separator == std::string::npos)
        return std::string();
    // The parent of "/f" is the root, never "": a relative path would point into the current folder.
    return separator == 0 ? std::string(1, kvSeparator) : path.substr(0, separator);
}

// Units are decimal, steps of 1000 and not 1024: 1540 with precision 2 gives "1.54 KB". Sizes
// below 1000 are printed exactly and ignore precision.
std::string IKvFileProvider::FormatSize(uint64_t size, int precision)
{
    if (size < 1000)
        return std::to_string(size) + " Bytes";
    const float value = float(size);
    float quotient;
    const char *unit;
    if (size < 1000000ull) {
        quotient = value / 1000.0f;
        unit = " KB";
    } else if (size < 1000000000ull) {
        quotient = value / 1000000.0f;
        unit = " MB";
    } else if (size < 1000000000000ull) {
        quotient = value / 1000000000.0f;
        unit = " GB";
    } else {
        quotient = value / 1000000000000.0f;
        unit = " TB";
    }
    // to_chars never consults a locale: "1.54", also where the user's locale writes "1,54".
    char buffer[128];
    // The largest uint64_t is about 18446744 TB, 8 digits. With the point and at most 60 decimals
    // that is 69 characters, so the buffer always suffices and the error code needs no test.
    const int digits = precision < 0 ? 0 : precision > 60 ? 60 : precision;
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, double(quotient), std::chars_format::fixed, digits);
    return std::string(buffer, result.ptr) + unit;
}

std::string IKvFileProvider::FormatSizeWithCommas(uint64_t size)
{
    const std::string digits = std::to_string(size);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // before index 1 and index 4, "1,234,567". The test on i keeps "123" from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}
} // namespace Mirtavel

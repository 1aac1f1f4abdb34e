#include "KvAppSettings.h"

#include "KvGlobals.h"
#include "KvJsonValue.h"
#include "LINUX/KvKnownFolders.h"
#include "LINUX/KvPosixFile.h"
#include "WholeFile.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvLogConfig.h>
#include <Mirtavel/IKvStringHelper.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    // Far above any real store (a few KiB); a bigger file is not ours to load on the start-up thread.
    constexpr off_t maxStoreSize = off_t(64) * 1024 * 1024;

    std::string errorText(int error)
    {
        return wholefile::describe(error);
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? over text[start, end).
    bool wellFormedNumber(const std::string &text, size_t start, size_t end)
    {
        size_t i = start;
        const auto digits = [&] {
            const size_t first = i;
            while (i < end && text[i] >= '0' && text[i] <= '9')
                ++i;
            return i > first;
        };
        if (i < end && text[i] == '-')
            ++i;
        if (i < end && text[i] == '0')
            ++i;
        else if (!digits())
            return false;
        if (i < end && text[i] == '.') {
            ++i;
            if (!digits())
                return false;
        }
        if (i < end && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < end && (text[i] == '+' || text[i] == '-'))
                ++i;
            if (!digits())
                return false;
        }
        return i == end;
    }

    // The JSON reader refuses a number past double's range outright, which would cost the whole store; such
    // a number is read as null for its own member instead. Strings and comments are skipped as the reader
    // skips them, so only real number tokens are looked at.
    std::string nullOverflowingNumbers(const std::string &text)
    {
        std::string out;
        size_t copied = 0;
        const size_t size = text.size();
        size_t i = 0;
        while (i < size) {
            const char c = text[i];
            if (c == '"') {
                for (++i; i < size && text[i] != '"'; ++i)
                    if (text[i] == '\\')
                        ++i;
                ++i;
            } else if (c == '/' && i + 1 < size && text[i + 1] == '/') {
                while (i < size && text[i] != '\n')
                    ++i;
            } else if (c == '/' && i + 1 < size && text[i + 1] == '*') {
                const size_t end = text.find("*/", i + 2);
                i = end == std::string::npos ? size : end + 2;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                const size_t start = i;
                bool exponent = false;
                for (++i; i < size; ++i) {
                    const char d = text[i];
                    if (d == 'e' || d == 'E')
                        exponent = true;
                    else if (!((d >= '0' && d <= '9') || d == '.' || d == '+' || d == '-'))
                        break;
                }
                // Without an exponent only a number of more than 308 digits can overflow.
                if (!exponent && i - start < 300)
                    continue;
                if (!wellFormedNumber(text, start, i))
                    continue; // the reader's own syntax error: the store is then empty
                std::istringstream number(text.substr(start, i - start));
                number.imbue(std::locale::classic());
                double value = 0;
                if (number >> value)
                    continue;
                out.append(text, copied, start - copied).append("null");
                copied = i;
                IKvLogConfig::Warning("Settings: a number out of range is read as null: %.40s", text.c_str() + start);
            } else {
                ++i;
            }
        }
        if (copied == 0)
            return text;
        out.append(text, copied, std::string::npos);
        return out;
    }

    // A link is followed only to a regular file of the user; anything else there (another link, a pipe, a
    // device, a folder) reads as absent, and nothing is opened in a way that can block.
    bool readStoreText(const std::string &path, std::string *text)
    {
        bool link = false;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ELOOP) {
            link = true;
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
        KvPosixFile file(fd);
        if (!file.valid()) {
            if (errno != ENOENT || link) // a link to nothing is worth a line: the user made it
                IKvLogConfig::Warning("Settings file %s not read: %s", path.c_str(), errorText(errno).c_str());
            return false;
        }
        struct stat status;
        const char *refusal = nullptr;
        if (::fstat(file.fd(), &status) != 0)
            refusal = "cannot be examined";
        else if (!S_ISREG(status.st_mode))
            refusal = link ? "is a link to something other than a regular file" : "is not a regular file";
        else if (link && status.st_uid != ::geteuid())
            refusal = "is a link to a file of another user";
        else if (status.st_size > maxStoreSize)
            refusal = "is too large";
        if (refusal) {
            IKvLogConfig::Warning("Settings file %s not read: it %s", path.c_str(), refusal);
            return false;
        }
        // Saves rename a new file in, so the open one never grows; one byte more tells if something else did.
        text->resize(size_t(status.st_size) + 1);
        size_t got = 0;
        const int error = KvReadFully(file.fd(), text->data(), text->size(), &got);
        if (error || got > size_t(status.st_size)) {
            IKvLogConfig::Warning("Settings file %s not read: %s", path.c_str(),
                error ? errorText(error).c_str() : "it grew while being read");
            return false;
        }
        text->resize(got);
        return true;
    }

    // Whether a save may put a new file at path: where nothing stands yet, a regular file, or a link, which the
    // rule every writer of ours keeps then judges. A FIFO, a device or a folder there is not ours to replace.
    bool replaceable(const std::string &path)
    {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0)
            return errno == ENOENT;
        return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
    }
} // namespace

std::shared_ptr<IKvAppSettings> IKvAppSettings::Shared()
{
    std::shared_ptr<IKvAppSettings> &holder = KvGlobals::AppSettingsHolder();
    if (!holder)
        holder = std::make_shared<KvAppSettings>();
    return holder;
}

std::string KvAppSettings::SettingsFilePath()
{
    // Only the environment and /proc are read here: this runs again while the library unloads.
    const std::string base = IKvStringHelper::Trimmed(KvConfigHome());
    const std::string folder = IKvFileProvider::AppendPathComponent(base, IKvFileProvider::GetApplicationName());
    if (!IKvFileProvider::PathFileExist(folder))
        IKvFileProvider::CreateDir(folder);
    return IKvFileProvider::AppendPathComponent(folder, KvGlobals::SettingsFileName());
}

KvAppSettings::KvAppSettings()
{
    // A missing, refused or unparsable file gives an empty store; the next save replaces the file where it may.
    const std::string path = SettingsFilePath();
    std::string text;
    if (readStoreText(path, &text)) {
        std::shared_ptr<const IKvError> error;
        m_document = IKvJsonReader::ReadJsonString(nullOverflowingNumbers(text), &error);
        if (!m_document)
            IKvLogConfig::Warning("Settings file %s not read: %s", path.c_str(), error->Text().c_str());
    }
    if (!m_document)
        m_document = IKvJsonValue::JsonValueNull();
}

KvAppSettings::~KvAppSettings()
{
    try {
        Save();
    } catch (const std::exception &error) {
        IKvLogConfig::Warning("Failed to write the settings at exit: %s", error.what());
    }
}

void KvAppSettings::Save()
{
    const std::string path = SettingsFilePath();
    if (!replaceable(path)) {
        IKvLogConfig::Warning("Settings file %s not written: it is not a regular file", path.c_str());
        return;
    }
    // A complete new file is renamed over the old one: a crash or a full disk mid-write would otherwise
    // leave an empty or cut file, and the next start would silently lose every setting. A link is followed to
    // the user's own file, or to where its target is to be made.
    const int error = KvReplaceFileContents(path, wholefile::Links::FollowOwn, m_document->ToJsonString());
    if (error == wholefile::foreignLinkTarget || error == wholefile::notRegularLinkTarget)
        IKvLogConfig::Warning("Settings file %s not written: %s", path.c_str(), errorText(error).c_str());
    else if (error)
        IKvLogConfig::Warning("Failed to write settings file %s: %s", path.c_str(), errorText(error).c_str());
}

void KvAppSettings::SetDouble(double value, const std::string &key)
{
    if (!std::isfinite(value)) {
        IKvLogConfig::Warning("Settings: %s not set, %f is not a finite number", key.c_str(), value);
        return;
    }
    m_document->SetDouble(key, value);
}

void KvAppSettings::SetFloat(float value, const std::string &key)
{
    if (!std::isfinite(value)) {
        IKvLogConfig::Warning("Settings: %s not set, %f is not a finite number", key.c_str(), double(value));
        return;
    }
    m_document->SetFloat(key, value);
}

void KvAppSettings::SetDictionary(std::shared_ptr<IKvDictionary> value, const std::string &key)
{
    if (value)
        m_document->SetJsonValue(key, value->ToJsonValue());
}

std::shared_ptr<IKvDictionary> KvAppSettings::GetDictionary(const std::string &key) const
{
    const auto member = m_document->GetMember(key);
    return member ? IKvDictionary::MallocDictionary(member) : nullptr;
}

void KvAppSettings::SetJsonValue(std::shared_ptr<IKvJsonValue> value)
{
    if (value)
        m_document = value->Clone();
}
} // namespace Mirtavel

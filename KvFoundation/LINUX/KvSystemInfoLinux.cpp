/*
 * Answers four questions about the host by parsing small text files, or by calling uname when no
 * alternative root applies. Each public method first resolves the root, then reads its source and
 * parses the text by hand. Architecture and kernel version share one lookup that picks between the
 * system call and files; the system name and memory size always come from files. Nothing is cached
 * and no error is reported: a source that can't be read or parsed yields a fallback value.
 */
#include "KvSystemInfoLinux.h"

#include "KvGlobals.h"
#include "KvSystemFiles.h"

#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>

namespace Mirtavel
{
namespace
{
    using Architecture = KvGlobals::Architecture;

    Architecture architectureOf(const std::string &machine)
    {
        if (machine == "x86_64")
            return Architecture::X86_64;
        // This must precede the prefix test below, which would otherwise take "arm64" for 32-bit
        // Arm.
        if (machine == "aarch64" || machine == "arm64")
            return Architecture::Arm64;
        if (machine.compare(0, 3, "arm") == 0)
            return Architecture::Arm;
        if (machine == "ia64")
            return Architecture::Ia64;
        // Accepts i386 to i686; the length test comes first so that the indexing stays in range.
        if (machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6'
            && machine.compare(2, 2, "86") == 0)
            return Architecture::I386;
        return Architecture::Unknown;
    }

    // One value of an os-release file, unquoted as the shell would: "..." with backslash escapes of
    // $ ` " and \, '...' literally, or a bare word with backslash escapes. Text after the value is ignored.
    std::string shellValue(const std::string &text)
    {
        std::string value;
        size_t at = 0;
        // Adjacent pieces join into one value, as in the shell: Foo" Bar" gives Foo Bar.
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                for (++at; at < text.size() && text[at] != '"'; ++at) {
                    // A backslash before any other character is kept as text, so "a\b" stays a\b.
                    if (text[at] == '\\' && at + 1 < text.size() && std::strchr("$`\"\\", text[at + 1]))
                        ++at;
                    value += text[at];
                }
                ++at;
            } else if (c == '\'') {
                const size_t end = text.find('\'', at + 1);
                // Without a closing quote the rest of the text is the value.
                value += text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
                at = end == std::string::npos ? text.size() : end + 1;
            } else if (c == ' ' || c == '\t' || c == '#') {
                break;
            } else {
                if (c == '\\' && at + 1 < text.size())
                    ++at;
                value += text[at++];
            }
        }
        return value;
    }

    std::string prettyName(const std::string &path)
    {
        std::string text;
        if (!KvReadSmallFile(path, &text))
            return std::string();
        static const std::string key = "PRETTY_NAME=";
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const size_t first = text.find_first_not_of(" \t", start);
            // On a blank line first lies at or past end, or is npos, so the range test rejects it.
            // The key holds no newline, so a match lies within the line and the length can't
            // underflow.
            if (first < end && text.compare(first, key.size(), key) == 0)
                return shellValue(text.substr(first + key.size(), end - first - key.size()));
            start = end + 1;
        }
        return std::string();
    }
} // namespace

std::string KvSystemInfoLinux::root() const
{
    return m_root.empty() ? KvSystemRoot() : m_root;
}

bool KvSystemInfoLinux::unameField(bool machine, std::string *value) const
{
    const std::string base = root();
    if (base.empty()) {
        struct utsname names;
        if (::uname(&names) != 0)
            return false;
        *value = machine ? names.machine : names.release;
        return true;
    }
    if (!KvReadSmallFile(base + (machine ? "/proc/sys/kernel/arch" : "/proc/sys/kernel/osrelease"), value))
        return false;
    // The exact comparisons in architectureOf would fail on "x86_64\n".
    while (!value->empty() && (value->back() == '\n' || value->back() == ' '))
        value->pop_back();
    return true;
}

std::string KvSystemInfoLinux::ArchitectureName() const
{
    std::string machine;
    return KvGlobals::ArchitectureName(
        unameField(true, &machine) ? architectureOf(machine) : KvGlobals::Architecture::Unknown);
}

std::string KvSystemInfoLinux::OSName() const
{
    const std::string base = root();
    for (const char *file : { "/etc/os-release", "/usr/lib/os-release" }) {
        std::string name = prettyName(base + file);
        // An empty PRETTY_NAME counts as missing, so the second file still gets its turn.
        if (!name.empty())
            return name;
    }
    return "Window version unknown.";
}

std::string KvSystemInfoLinux::OSVersion() const
{
    // "6.1.0-18-amd64" → 6.1.0; numbers that are missing count 0.
    std::string release;
    if (!unameField(false, &release) || release.empty() || release[0] < '0' || release[0] > '9')
        return "0.0.0";
    unsigned long numbers[3] = { 0, 0, 0 };
    const char *at = release.c_str();
    for (int i = 0; i < 3; ++i) {
        char *end = nullptr;
        numbers[i] = std::strtoul(at, &end, 10);
        // Goes on only when a digit follows the dot: "6.1-rc3" stops after 1 and gives 6.1.0.
        if (*end != '.' || end[1] < '0' || end[1] > '9')
            break;
        at = end + 1;
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]);
}

uint64_t KvSystemInfoLinux::PhysicalMemorySize() const
{
    std::string text;
    if (!KvReadSmallFile(root() + "/proc/meminfo", &text))
        return 0;
    static const std::string key = "MemTotal:";
    // The key must start a line; a match after a newline points at that newline, hence the extra 1
    // below.
    const size_t at = text.compare(0, key.size(), key) == 0 ? 0 : text.find("\n" + key);
    if (at == std::string::npos)
        return 0;
    const char *number = text.c_str() + at + (at == 0 ? 0 : 1) + key.size();
    while (*number == ' ' || *number == '\t')
        ++number;
    // strtoull would itself skip a newline or accept a sign, and so could read a number from a
    // later line.
    if (*number < '0' || *number > '9')
        return 0;
    char *end = nullptr;
    const unsigned long long kibibytes = std::strtoull(number, &end, 10);
    // Rejects what would wrap when multiplied, including the maximum strtoull returns on overflow.
    // 16384 kB gives 16777216 bytes.
    if (kibibytes > UINT64_MAX / 1024)
        return 0;
    return kibibytes * 1024;
}
} // namespace Mirtavel

// Reads only the ELF header and the program header table, through the descriptor given; nothing is mapped.
#include "ElfFileCheck.h"

#include "RegularFile.h"

#include <QByteArray>

#include <cstring>
#include <limits>

#include <elf.h>
#include <link.h>

namespace
{
using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

constexpr unsigned char nativeClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char nativeData = ELFDATA2LSB;
#else
constexpr unsigned char nativeData = ELFDATA2MSB;
#endif

// The end of the bytes [offset, offset + count x each) and whether the file holds them; a sum that
// overflows ends at the largest offset, never held.
bool holds(quint64 fileBytes, quint64 offset, quint64 count, quint64 each, quint64 *end)
{
    quint64 length = 0;
    if (__builtin_mul_overflow(count, each, &length) || __builtin_add_overflow(offset, length, end))
        *end = std::numeric_limits<quint64>::max();
    return *end <= fileBytes;
}

QString cutShort(quint64 fileBytes, const char *part, quint64 end)
{
    return QStringLiteral("is cut short: it holds %1 bytes, its %2 end at byte %3")
        .arg(fileBytes)
        .arg(QLatin1String(part))
        .arg(end);
}

QString unreadable(const RegularFile &file)
{
    return QStringLiteral("could not be read: %1").arg(file.errorText());
}

// Each loadable segment's bytes in the file; the table itself is known to lie inside the file.
QString segmentsProblem(const RegularFile &file, const Header &header, quint64 fileBytes)
{
    QByteArray table(qsizetype(header.e_phnum) * qsizetype(sizeof(ProgramHeader)), Qt::Uninitialized);
    if (file.readAt(table.data(), table.size(), qint64(header.e_phoff)) != table.size())
        return unreadable(file);
    for (int i = 0; i < header.e_phnum; ++i) {
        ProgramHeader segment;
        std::memcpy(&segment, table.constData() + qsizetype(i) * qsizetype(sizeof segment), sizeof segment);
        quint64 end = 0;
        // A segment of zeroes only (p_filesz 0) maps nothing of the file.
        if (segment.p_type == PT_LOAD && segment.p_filesz > 0
            && !holds(fileBytes, segment.p_offset, 1, segment.p_filesz, &end))
            return cutShort(fileBytes, "loadable segments", end);
    }
    return {};
}
} // namespace

QString elfFileProblem(const RegularFile &file)
{
    const qint64 size = file.size();
    Header header;
    std::memset(&header, 0, sizeof header);
    const qint64 got = size < 0 ? -1 : file.readAt(reinterpret_cast<char *>(&header), sizeof header, 0);
    if (got < 0)
        return unreadable(file);
    if (got < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return {};
    const auto fileBytes = quint64(size);
    if (got < EI_NIDENT)
        return cutShort(fileBytes, "identification bytes", EI_NIDENT);
    if (header.e_ident[EI_CLASS] != nativeClass || header.e_ident[EI_DATA] != nativeData)
        return {};
    if (got < qint64(sizeof header))
        return cutShort(fileBytes, "ELF header", sizeof header);
    // Tables of another entry size (or counted elsewhere, PN_XNUM) are refused by the system's loader.
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == PN_XNUM)
        return {};
    quint64 end = 0;
    if (!holds(fileBytes, header.e_phoff, header.e_phnum, header.e_phentsize, &end))
        return cutShort(fileBytes, "program headers", end);
    if (const QString problem = segmentsProblem(file, header, fileBytes); !problem.isEmpty())
        return problem;
    // Section headers come last in a library: a file cut anywhere loses them first.
    if (header.e_shoff != 0 && !holds(fileBytes, header.e_shoff, header.e_shnum, header.e_shentsize, &end))
        return cutShort(fileBytes, "section headers", end);
    return {};
}

/*
 * Decodes stored name bytes into path text and finds a walk number's names.
 */
#include "FileNames.h"

#include "FolderEntries.h"

#include <algorithm>

QString FileNames::path(qsizetype index) const
{
    return decodeFileName(folder, name(index));
}

std::pair<size_t, qsizetype> WalkNames::locate(quint32 number) const
{
    // With firsts 0, 5, 9, number 7 stops at 9: block 1, index 2.
    const auto after = std::upper_bound(firsts.cbegin(), firsts.cend(), number);
    const size_t block = size_t(after - firsts.cbegin()) - 1;
    return { block, qsizetype(number - firsts[block]) };
}

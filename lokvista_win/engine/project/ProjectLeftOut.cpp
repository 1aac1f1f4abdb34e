#include "ProjectLeftOut.h"

#include <QCoreApplication>
#include <QLocale>

#include <numeric>

namespace
{
// What left an entry out, one per cause in the order of the causes, each as a line of a list after the count of
// every entry left out; %1 the entries it left out.
constexpr const char *sentences[ProjectLeftOut::CauseCount] = {
    QT_TRANSLATE_NOOP("ProjectLeftOut", "its folder changed while the project was opened: %1"),
    QT_TRANSLATE_NOOP("ProjectLeftOut",
        "its path in the file does not decode (a bad percent code, a NUL byte or text that is not UTF-8): %1"),
    QT_TRANSLATE_NOOP("ProjectLeftOut",
        "its path is not a plain absolute path (relative, or with an empty, \".\" or \"..\" part): %1"),
    QT_TRANSLATE_NOOP("ProjectLeftOut", "its group repeats the key of an earlier group: %1"),
    QT_TRANSLATE_NOOP("ProjectLeftOut", "its group pairs a similar-image entry with a file that is not a picture: %1"),
};

template <typename Text> QStringList linesOf(const ProjectLeftOut &leftOut, Text text)
{
    QStringList lines;
    for (int cause = 0; cause < ProjectLeftOut::CauseCount; ++cause) {
        const qint64 count = leftOut.counts[size_t(cause)];
        if (count > 0)
            lines.append(text(sentences[cause], count));
    }
    return lines;
}
} // namespace

qint64 ProjectLeftOut::total() const
{
    return std::accumulate(counts.cbegin(), counts.cend(), qint64(0));
}

QStringList ProjectLeftOut::english() const
{
    return linesOf(*this, [](const char *sentence, qint64 count) { return QString::fromLatin1(sentence).arg(count); });
}

QStringList ProjectLeftOut::forUser() const
{
    return linesOf(*this, [](const char *sentence, qint64 count) {
        return QCoreApplication::translate("ProjectLeftOut", sentence).arg(QLocale().toString(count));
    });
}

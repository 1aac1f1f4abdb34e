#pragma once

#include <QString>
#include <QStringList>

#include <array>

// What the open of a project left out of its groups, by cause, beside the entries that are simply no longer there
// (those are no news: a project is opened to see what is left). The project came from outside or the disk changed
// under the open, and the user is told of each cause, not only the log.
struct ProjectLeftOut {
    enum Cause {
        // The folder at the entry's folder path was another one than the open had found there before.
        FolderChanged,
        // Its bytes in the file do not decode: a bad percent code, a NUL byte, or text that is not UTF-8.
        Undecodable,
        // Its path is not a plain absolute path (relative; an empty, "." or ".." name; "/" itself).
        NotPlainPath,
        // Its group repeats the key of an earlier one, whose group stands.
        RepeatedKey,
        // Its group pairs a similar-image entry with a file that is no picture: a scan never writes one.
        SimilarBesideOther,
        CauseCount
    };

    std::array<qint64, CauseCount> counts {};

    void add(Cause cause, qint64 entries = 1) { counts[size_t(cause)] += entries; }
    qint64 count(Cause cause) const { return counts[size_t(cause)]; }
    qint64 total() const;
    bool isEmpty() const { return total() == 0; }

    // One line per cause that left something out, with its count: in English for the log, or in the user's
    // language.
    QStringList english() const;
    QStringList forUser() const;
};

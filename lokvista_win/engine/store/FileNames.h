#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <string>
#include <vector>

// Names of some files of one folder, shared by reference; never changed once handed on, so any thread may read them.
// The folder's bytes (shared by every chunk of the folder) and each name's bytes after the other, the file system's
// own (valid UTF-8: the walk skips any other name). The walk's chunks share them with the result store, which keeps
// them after the chunks, with their descriptors and read-ahead slots, are gone.
struct FileNames : QSharedData {
    QByteArray folder; // with its closing '/'
    std::string names; // one after another
    std::vector<quint32> ends; // where each name ends in names

    qsizetype count() const { return qsizetype(ends.size()); }
    QByteArrayView name(qsizetype index) const
    {
        const quint32 begin = index == 0 ? 0 : ends[size_t(index - 1)];
        return QByteArrayView(names.data() + begin, qsizetype(ends[size_t(index)] - begin));
    }
    // The whole path as text.
    QString path(qsizetype index) const;
};

using FileNamesPointer = QExplicitlySharedDataPointer<FileNames>;

// Numbers every file a walk handed on from 0, in arrival order (its walk number); a plain value, one thread at a time.
// File n is name n - firsts[i] of names[i], where firsts[i] is the last first number at most n. The size groups and
// the result store name a file by this number (32 bits) instead of a struct or a text of its own.
struct WalkNames {
    std::vector<FileNamesPointer> names;
    std::vector<quint32> firsts;
    quint32 total = 0;

    // The next numbers go to the names given; returns the first of them.
    quint32 add(FileNamesPointer files)
    {
        const quint32 first = total;
        total += quint32(files->count());
        firsts.push_back(first);
        names.push_back(std::move(files));
        return first;
    }
    // Where file number lies: the index of its names, and its index there. number < total.
    std::pair<size_t, qsizetype> locate(quint32 number) const;
    QString path(quint32 number) const
    {
        const auto [block, index] = locate(number);
        return names[block]->path(index);
    }
};

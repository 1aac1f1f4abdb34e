#pragma once

#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// What the program and the picture module need of each other. The module (the decoders, the comparison
// data and the similar-image stage, with the large libraries they link) is a shared library of its own that
// ImagingLoader loads at first use; nothing here names a type of those libraries.

// The program's services to the module, thread-safe; the program owns it and hands it to the module when made.
// The module cannot reach the program's own objects (the engine's symbols are hidden, and its copies of the core
// and the platform layer are its own), so every shared state it needs goes through here: the log, the result
// store, the selection rules, the one budget of bytes that picture reads hold and the memory the platform says is free.
class IImagingHost
{
public:
    virtual void log(const QString &line) = 0;

    // The bytes all picture reads hold at once: take waits while others hold too much (shares of
    // DecodeShare.h, in bytes).
    virtual void takeDecodeShare(qint64 bytes) = 0;
    virtual void giveDecodeShare(qint64 bytes) = 0;
    virtual qint64 decodeBytesInFlight() const = 0;

    // Bytes of physical memory free for the process now, as the program's platform layer (or the stand-in a
    // test installed there) says; 0 when unknown.
    virtual qint64 availablePhysicalBytes() const = 0;

    // The result store's similar groups and their selection.
    virtual void addSimilarGroup(const QString &key, const QStringList &entries) = 0;
    virtual QStringList groupFiles(const QString &key) const = 0;
    virtual QStringList selectedFiles(const QString &key) const = 0;
    virtual void setSelectedFiles(const QString &key, const QStringList &files) = 0;
    virtual QStringList selectByHint(
        const QStringList &entries, int hint, const QMap<QString, int> &mapPriority) const = 0;

protected:
    ~IImagingHost() = default;
};

// The similar-image stage: the controller's thread only; it reports through its listener from its own threads.
// The third stage of a scan: similar images among the duplicate groups' heads and the images without
// duplicates, written with their selection into the result store.
class ISimilarStage
{
public:
    // Called on the stage's own threads: thread-safe, and alive as long as the stage.
    class Listener
    {
    public:
        // progressType 2 to 4: loading, comparing, feature matching; progress 0 to 100.
        virtual void progressChanged(int progressType, int progress) = 0;
        // Once per start, after the stage has written its groups.
        virtual void finished(int count, qlonglong size) = 0;

    protected:
        ~Listener() = default;
    };

    virtual ~ISimilarStage() = default;
    // The similar-image block of the preferences; before start.
    virtual void setConfig(const QJsonObject &config) = 0;
    virtual void setPriority(const QMap<QString, int> &mapPriority) = 0;
    virtual void start(const QStringList &uniqueImages, const QMap<QString, QStringList> &imageGroups) = 0;
    // Asks the running pass to stop; a pass that has not begun yet stops at its first check.
    virtual void requestStop() = 0;
    // Whether the stage's thread has returned within msecs.
    virtual bool wait(int msecs) = 0;
};

// The module's services, thread-safe; owned by the module, which lives as long as the process (never unloaded).
class ImagingModule
{
public:
    // Raised whenever a type or a slot above changes: a module of another build is refused.
    static constexpr int interfaceVersion = 3;
    // Pictures are read into a box of this side at most; above maxPixels none is fully decoded.
    static constexpr int boxSide = 1024;
    static constexpr qint64 maxPixels = 100000000;

    // The picture fitted into box x box (at most 1024) for drawing, EXIF orientation applied, alpha kept;
    // null on failure. Any pool thread.
    virtual QImage readPicture(const QString &path, int box) const = 0;
    // Whether the last similar-image run found its private cache folder full.
    virtual bool diskCacheFull() const = 0;
    virtual std::unique_ptr<ISimilarStage> createSimilarStage(ISimilarStage::Listener *listener) = 0;

protected:
    ~ImagingModule() = default;
};

// The module's one exported entry: the module for host, or null when version is not its own.
using ImagingModuleFactory = ImagingModule *(*)(IImagingHost *host, int version);
#define LV_IMAGING_FACTORY_NAME "lokvista_imaging_create"

#pragma once

#include "ImagingModule.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Finds and loads the picture module once, at its first use: next to the program (a test build also looks
// in the build tree the program was built in). Loading takes a moment (the module brings the large picture libraries),
// so the GUI thread only asks for it in the background; pool threads may wait for it. A module that cannot be had is
// not asked for again: everything that does not need it keeps working.
class ImagingLoader : public QObject
{
    Q_OBJECT
public:
    static ImagingLoader &instance();
    // A loader looking in folders, in order (the program's one uses defaultFolders()).
    explicit ImagingLoader(const QStringList &folders, QObject *parent = nullptr);
    // Waits for its background load.
    ~ImagingLoader() override;

    static QString fileName();
    // In a test build (LV_TEST_HOOKS): the folder named by this variable alone when it is set (none for a
    // test), else the program's folder, then the build tree's. Otherwise the program's folder alone.
    static constexpr const char *folderVariable = "LV_IMAGING_DIR";
    static QStringList defaultFolders();
    // For processes that link the module's code (tests, benchmarks): the program's loader hands that code
    // out and loads nothing, unless folderVariable names a folder to look in (a test build only).
    static void useLinked(ImagingModuleFactory factory);

    // The module, loaded at the first call; null when it cannot be had (errorString says why). May wait
    // while another thread loads: never the GUI thread. The call whose attempt fails emits unavailable.
    ImagingModule *module();
    // The module if it is loaded (or linked); never loads, nor waits for a load. Any thread.
    ImagingModule *loaded();
    // Whether an attempt was made and failed.
    bool failed();
    QString errorString();
    // Loads on a thread of its own, then emits ready; at once when the attempt was made already. While a
    // load runs, its ready answers every request.
    void loadInBackground();
    // Returns once no background load runs. The program's loader is waited for when the application object
    // goes, before the program's static objects (its log among them) do; any other when it is destroyed.
    void waitForBackgroundLoad();

signals:
    // From the loading thread.
    void ready(bool ok);
    void unavailable(const QString &error);

private:
    enum class State { Idle, Loading, Loaded, Failed };
    // Of the background load's thread: at most one per loader.
    enum class Background { NotStarted, Running, Joining, Joined };

    ImagingModule *attempt(bool *madeNow);
    bool usesLinked();
    ImagingModule *loadFromFolders(QString *why);
    // Whether the attempt was made, and with which outcome; under mutex.
    std::optional<bool> outcomeLocked() const;

    const QStringList folders;
    // One lock for all below, never held across an attempt (the module's mapping, its factory) or the join:
    // asking for the state never waits for a load. One attempt at a time: the thread that finds the state Idle
    // makes it Loading and attempts; others wait on changed until it is Loaded or Failed, which it stays. The
    // background thread is joined once, by the first waiter (Joining); others wait on changed for Joined.
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Idle;
    ImagingModule *result = nullptr;
    QString error;
    Background background = Background::NotStarted;
    std::thread backgroundLoad;
};

#pragma once

#include "ImagingModule.h"

#include <QObject>
#include <QString>
#include <QStringList>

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
    // The module if it is loaded (or linked); never loads.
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
    ImagingModule *attempt(bool *madeNow);
    bool usesLinked();
    ImagingModule *loadFromFolders(QString *why);
    // Whether the attempt was made, and with which outcome.
    std::optional<bool> outcome();

    const QStringList folders;
    // Held through the one attempt; the state below has a lock of its own, so that asking for it never
    // waits for a load.
    std::mutex loadMutex;
    std::mutex stateMutex;
    bool tried = false;
    ImagingModule *result = nullptr;
    QString error;
    // At most one background load per loader: started under threadMutex, joined under joinMutex by
    // whichever waiter comes first (the others wait for that join).
    std::mutex threadMutex;
    bool backgroundStarted = false;
    std::mutex joinMutex;
    std::thread backgroundLoad;
};

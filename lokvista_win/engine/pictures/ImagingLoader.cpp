#include "ImagingLoader.h"

#include "ElfFileCheck.h"
#include "ImagingHost.h"
#include "RegularFile.h"
#include "TLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <atomic>
#include <exception>
#include <system_error>

namespace
{
std::atomic<ImagingModuleFactory> linkedFactory { nullptr };

// Only a test build takes the module's folder from its environment: a shipped program never runs code
// from a place a variable names.
bool folderFromEnvironment()
{
#ifdef LV_TEST_HOOKS
    return qEnvironmentVariableIsSet(ImagingLoader::folderVariable);
#else
    return false;
#endif
}

// The loader whose background load runs on this thread: a receiver of its ready that waits for the load
// would wait for itself.
thread_local const ImagingLoader *loadingOnThisThread = nullptr;

// The program's load must not outlive the application object: after it the static objects go, the log and
// the engine's host among them, and the load logs and reaches the host.
void waitForProgramsLoad()
{
    ImagingLoader::instance().waitForBackgroundLoad();
}

// The module's file before the system maps it: missing bytes there would kill the process (SIGBUS).
QString damageOf(const QString &path)
{
    RegularFile file;
    if (!file.openForReading(path))
        return QStringLiteral("could not be read: %1").arg(file.errorText());
    return elfFileProblem(file);
}
} // namespace

ImagingLoader &ImagingLoader::instance()
{
    static ImagingLoader *const loader = [] {
        auto *made = new ImagingLoader(defaultFolders());
        // Made by whichever thread asks first; its queued signals belong to the program's main thread.
        if (const QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *loader;
}

ImagingLoader::ImagingLoader(const QStringList &folders, QObject *parent)
    : QObject(parent)
    , folders(folders)
{
}

ImagingLoader::~ImagingLoader()
{
    waitForBackgroundLoad();
}

QString ImagingLoader::fileName()
{
    return QStringLiteral("liblokvista_imaging.so");
}

QStringList ImagingLoader::defaultFolders()
{
    if (folderFromEnvironment())
        return { qEnvironmentVariable(folderVariable) };
    QStringList list;
    if (QCoreApplication::instance())
        list.append(QCoreApplication::applicationDirPath());
#ifdef LV_IMAGING_BUILD_DIR
    list.append(QStringLiteral(LV_IMAGING_BUILD_DIR));
#endif
    return list;
}

bool ImagingLoader::usesLinked()
{
    return this == &instance() && !folderFromEnvironment();
}

void ImagingLoader::useLinked(ImagingModuleFactory factory)
{
    linkedFactory.store(factory);
}

ImagingModule *ImagingLoader::module()
{
    bool madeNow = false;
    ImagingModule *loadedModule = attempt(&madeNow);
    if (!loadedModule && madeNow)
        emit unavailable(errorString());
    return loadedModule;
}

ImagingModule *ImagingLoader::loaded()
{
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (tried || !(linkedFactory.load() && usesLinked()))
            return result;
    }
    // Linked code costs nothing to hand out.
    return attempt(nullptr);
}

bool ImagingLoader::failed()
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return tried && !result;
}

QString ImagingLoader::errorString()
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return error;
}

std::optional<bool> ImagingLoader::outcome()
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (!tried)
        return std::nullopt;
    return result != nullptr;
}

void ImagingLoader::loadInBackground()
{
    std::optional<bool> ok;
    {
        const std::lock_guard<std::mutex> lock(threadMutex);
        ok = outcome();
        // A load under way sets the outcome read here before it emits: its ready answers this request too.
        if (!ok && backgroundStarted)
            return;
        if (!ok) {
            try {
                backgroundLoad = std::thread([this] {
                    loadingOnThisThread = this;
                    emit ready(attempt(nullptr) != nullptr);
                });
                backgroundStarted = true;
                if (this == &instance())
                    qAddPostRoutine(&waitForProgramsLoad);
                return;
            } catch (const std::system_error &e) {
                splog_d(QStringLiteral("[ImagingLoader]: No thread to load on (%1): loading here.").arg(e.what()));
            }
        }
    }
    if (!ok)
        ok = attempt(nullptr) != nullptr;
    emit ready(*ok);
}

void ImagingLoader::waitForBackgroundLoad()
{
    if (loadingOnThisThread == this)
        return;
    const std::lock_guard<std::mutex> join(joinMutex);
    {
        const std::lock_guard<std::mutex> lock(threadMutex);
        if (!backgroundStarted)
            return;
    }
    // Written only when it started, under threadMutex, which the test above has taken since.
    if (backgroundLoad.joinable())
        backgroundLoad.join();
}

ImagingModule *ImagingLoader::attempt(bool *madeNow)
{
    // One attempt for all threads: the ones that ask while it runs wait for its result.
    const std::lock_guard<std::mutex> load(loadMutex);
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (tried)
            return result;
    }
    QString why;
    ImagingModule *made = nullptr;
    try {
        if (ImagingModuleFactory factory = linkedFactory.load(); factory && usesLinked()) {
            made = factory(&engineImagingHost(), ImagingModule::interfaceVersion);
            if (!made)
                why = QStringLiteral("The linked picture module is of another build.");
        } else {
            made = loadFromFolders(&why);
        }
    } catch (const std::exception &e) {
        // Counted as tried: a load on a thread of its own must end with an outcome and its ready.
        made = nullptr;
        why = QStringLiteral("The picture module could not be loaded: %1").arg(QString::fromUtf8(e.what()));
    }
    if (!made)
        splog_d(QStringLiteral("[ImagingLoader]: %1").arg(why));
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        result = made;
        error = why;
        tried = true;
    }
    if (madeNow)
        *madeNow = true;
    return made;
}

ImagingModule *ImagingLoader::loadFromFolders(QString *why)
{
    QStringList looked;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(fileName());
        looked.append(QDir::toNativeSeparators(folder));
        if (!QFileInfo(path).isFile())
            continue;
        if (const QString damage = damageOf(path); !damage.isEmpty()) {
            *why = QStringLiteral("%1 %2.").arg(path, damage);
            return nullptr;
        }
        QLibrary library(path);
        // Objects of the module live as long as the process.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            *why = QStringLiteral("%1 could not be loaded: %2").arg(path, library.errorString());
            return nullptr;
        }
        const auto factory = reinterpret_cast<ImagingModuleFactory>(library.resolve(LV_IMAGING_FACTORY_NAME));
        if (!factory) {
            *why = QStringLiteral("%1 is not the picture module: it has no entry.").arg(path);
            return nullptr;
        }
        ImagingModule *made = factory(&engineImagingHost(), ImagingModule::interfaceVersion);
        if (!made)
            *why = QStringLiteral("%1 is a picture module of another build.").arg(path);
        else
            splog_d(QStringLiteral("[ImagingLoader]: Loaded %1.").arg(path));
        return made;
    }
    *why = QStringLiteral("%1 was not found in %2.").arg(fileName(), looked.join(QStringLiteral(", ")));
    return nullptr;
}

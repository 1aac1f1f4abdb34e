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
    // Linked code costs nothing to hand out: the first to ask makes that attempt, a call that loads nothing.
    const bool handsOutLinked = linkedFactory.load() && usesLinked();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (state == State::Loaded || state == State::Failed || !handsOutLinked)
            return result;
    }
    return attempt(nullptr);
}

bool ImagingLoader::failed()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return state == State::Failed;
}

QString ImagingLoader::errorString()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return error;
}

std::optional<bool> ImagingLoader::outcomeLocked() const
{
    switch (state) {
    case State::Loaded:
        return true;
    case State::Failed:
        return false;
    case State::Idle:
    case State::Loading:
        break;
    }
    return std::nullopt;
}

void ImagingLoader::loadInBackground()
{
    std::optional<bool> ok;
    bool started = false;
    QString noThread;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ok = outcomeLocked();
        // A load under way settles the outcome before it emits: its ready answers this request too.
        if (!ok && background != Background::NotStarted)
            return;
        if (!ok) {
            try {
                backgroundLoad = std::thread([this] {
                    loadingOnThisThread = this;
                    emit ready(attempt(nullptr) != nullptr);
                });
                background = Background::Running;
                started = true;
            } catch (const std::system_error &e) {
                noThread = QString::fromUtf8(e.what());
            }
        }
    }
    if (!ok) {
        if (started) {
            if (this == &instance())
                qAddPostRoutine(&waitForProgramsLoad);
            return;
        }
        splog_d(QStringLiteral("[ImagingLoader]: No thread to load on (%1): loading here.").arg(noThread));
        ok = attempt(nullptr) != nullptr;
    }
    emit ready(*ok);
}

void ImagingLoader::waitForBackgroundLoad()
{
    if (loadingOnThisThread == this)
        return;
    std::unique_lock<std::mutex> lock(mutex);
    switch (background) {
    case Background::NotStarted:
    case Background::Joined:
        return;
    case Background::Joining:
        changed.wait(lock, [this] { return background == Background::Joined; });
        return;
    case Background::Running:
        break;
    }
    background = Background::Joining;
    std::thread joined = std::move(backgroundLoad);
    lock.unlock();
    joined.join();
    lock.lock();
    background = Background::Joined;
    changed.notify_all();
}

ImagingModule *ImagingLoader::attempt(bool *madeNow)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return state != State::Loading; });
        if (state != State::Idle)
            return result;
        state = State::Loading;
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
    } catch (...) {
        // Not counted as tried: whoever asks next attempts again, and nobody waits for this one any more.
        const std::lock_guard<std::mutex> lock(mutex);
        state = State::Idle;
        changed.notify_all();
        throw;
    }
    if (!made)
        splog_d(QStringLiteral("[ImagingLoader]: %1").arg(why));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        result = made;
        error = why;
        state = made ? State::Loaded : State::Failed;
        changed.notify_all();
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

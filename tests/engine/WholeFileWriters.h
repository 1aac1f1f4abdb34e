#pragma once

// The writers of a file written whole as the tests of their one rule drive them: the settings save and the
// project save (the program's CheckedSave) and a download (the foundation library's own writer, reached through
// its public download from the local server), with what the tests look at in the files they leave.
#include "CheckedSave.h"
#include "LocalHttpServer.h"
#include "TestChild.h"
#include "project/TOpenSaveThread.h"
#include "settings/PxPreferences.h"

#include <Mirtavel/IKvHTTPDownload.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wholefiletest
{
using namespace Mirtavel;

enum Writer { Settings, Project, Download };

// The role of a child that writes as an unprivileged user, and that user.
const char *const writerChild = "LV_WRITER_CHILD";
using testchild::nobody;

inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool plant(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline int modeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

inline QStringList entriesOf(const QString &folder, QDir::Filters kinds = QDir::Files)
{
    QStringList names = QDir(folder).entryList(kinds | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Whether another open file may lock path now: false while a writer holds it.
inline bool lockable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The completion of one download.
struct Completion {
    std::mutex mutex;
    std::shared_ptr<const IKvError> error;
    bool done = false;
    IKvHTTPDownload::CompletionCallback callback()
    {
        return [this](std::shared_ptr<const IKvError> result) {
            std::lock_guard<std::mutex> lock(mutex);
            error = std::move(result);
            done = true;
        };
    }
    bool wait()
    {
        return LocalHttpServer::waitUntil([this] {
            std::lock_guard<std::mutex> lock(mutex);
            return done;
        });
    }
};

inline uid_t ownerOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
}

// A folder outside the test run's private one, which an unprivileged user could not enter, with target/ for what is
// written and the home, configuration and temporary folders of a child that writes as that user.
class ChildFolders
{
public:
    ChildFolders()
        : m_base(QDir::rootPath() + QStringLiteral("tmp/lokvista-writers-XXXXXX"))
    {
        m_made = m_base.isValid();
        for (const char *folder : { "config", "home", "tmp", "target" })
            m_made = m_made && QDir().mkpath(m_base.filePath(folder));
    }
    bool isValid() const { return m_made; }
    QString filePath(const QString &name) const { return m_base.filePath(name); }
    // Lets the unprivileged user in and gives them their folders and the entries named (a link itself, not what
    // it names).
    bool giveToNobody(const QStringList &entries = {}) const
    {
        bool given = ::chmod(QFile::encodeName(m_base.path()).constData(), 0755) == 0;
        for (const QString &entry : QStringList { "config", "home", "tmp", "target" } + entries)
            given = given && ::lchown(QFile::encodeName(m_base.filePath(entry)).constData(), nobody, nobody) == 0;
        return given;
    }
    // The current test function run again as the unprivileged user, who writes target there (childTarget()).
    testchild::ChildRun runWriter(const QString &target) const
    {
        QProcessEnvironment environment;
        environment.insert("LV_WRITER_TARGET", target);
        environment.insert("HOME", m_base.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", m_base.filePath("config"));
        environment.insert("TMPDIR", m_base.filePath("tmp"));
        return testchild::runAsNobody(writerChild, environment);
    }
    static QString childTarget() { return qEnvironmentVariable("LV_WRITER_TARGET"); }

private:
    QTemporaryDir m_base;
    bool m_made = false;
};

// The writers, each by its own way in; a test case derives from it.
class Writers
{
protected:
    LocalHttpServer m_server;

    static QString writerName(Writer writer)
    {
        return writer == Settings ? "settings" : writer == Project ? "project" : "download";
    }
    static void addRows(const char *name, const std::function<void(QTestData &)> &fill = {})
    {
        for (Writer writer : { Settings, Project, Download }) {
            QTestData &row = QTest::addRow("%s, %s", name, qPrintable(writerName(writer))) << int(writer);
            if (fill)
                fill(row);
        }
    }

    // What a write puts in the file, told apart from anything planted there before.
    static const QByteArray &downloadBody()
    {
        static const QByteArray body("the downloaded bytes");
        return body;
    }
    static QString settingsMark() { return QStringLiteral("/the/new/trash folder"); }
    bool holdsNew(Writer writer, const QString &path) const
    {
        switch (writer) {
        case Settings:
            return QSettings(path, QSettings::IniFormat).value("Common/TrashFolder").toString() == settingsMark();
        case Project:
            return contentOf(path).contains("<QuorixLokvista fileCount=\"3\"");
        case Download:
            return contentOf(path) == downloadBody();
        }
        return false;
    }

    // Writes path whole with the writer; true when it reports success, *failure (may be null) says why not.
    bool write(Writer writer, const QString &path, QString *failure = nullptr)
    {
        QString reason;
        bool written = false;
        switch (writer) {
        case Settings: {
            PxPreferences *preferences = PxPreferences::instance();
            preferences->settingsFile = path;
            preferences->ignoreListPreferences->TrashFolder = settingsMark();
            written = preferences->save(&reason);
            break;
        }
        case Project: {
            TOpenSaveThread thread;
            QSignalSpy spy(&thread, &TOpenSaveThread::saveComplated);
            written = thread.saveProject(path, 3, "00:00:01") && thread.join(30000) && spy.count() == 1
                && spy.at(0).at(0).toInt() == 1;
            reason = thread.saveError();
            break;
        }
        case Download: {
            m_server.setBody("/x", downloadBody());
            Completion completion;
            const auto download = IKvHTTPDownload::MallocHTTPDownload(
                m_server.url("/x").toStdString(), QFile::encodeName(path).toStdString());
            download->Start(completion.callback(), 0);
            if (!completion.wait())
                reason = "no completion";
            else if (!(written = completion.error && completion.error->Succeed()))
                reason = completion.error ? QString::fromStdString(completion.error->Text()) : "no record";
            break;
        }
        }
        if (failure)
            *failure = reason;
        return written;
    }

    // Starts a write of path and runs check while it is under way, with the temporary's name; then lets it end.
    // The saves' writer is run by hand for that, with the mode each save gives it: a save runs to its end at once.
    bool whileWriting(Writer writer, const QString &path, const std::function<void(const QString &)> &check)
    {
        const QString folder = QFileInfo(path).absolutePath();
        const QStringList before = entriesOf(folder);
        const auto temporary = [&] {
            QStringList now = entriesOf(folder);
            for (const QString &name : before)
                now.removeOne(name);
            return now.size() == 1 ? QDir(folder).filePath(now.first()) : QString();
        };
        if (writer == Download) {
            m_server.queueResponse("/x", LocalHttpServer::heldResponse(downloadBody()));
            Completion completion;
            const auto download = IKvHTTPDownload::MallocHTTPDownload(
                m_server.url("/x").toStdString(), QFile::encodeName(path).toStdString());
            download->Start(completion.callback(), 0);
            if (!m_server.waitForRequests(1))
                return false;
            check(temporary());
            m_server.release();
            return completion.wait() && completion.error && completion.error->Succeed();
        }
        CheckedSave file(path, writer == Settings ? CheckedSave::privateMode : CheckedSave::documentMode);
        if (!file.open(QIODevice::WriteOnly) || file.write("<QuorixLokvista fileCount=\"3\"") < 0)
            return false;
        check(temporary());
        return file.commit();
    }

    // The name a writer gives a temporary of name, less its six random letters, for a name that needs no cut.
    static QString temporaryPrefix(Writer writer, const QString &name)
    {
        return "." + name + (writer == Download ? ".kvdownload-" : ".lokvista-");
    }
};
} // namespace wholefiletest

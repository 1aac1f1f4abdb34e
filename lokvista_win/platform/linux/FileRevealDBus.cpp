/*
 * Shows a file in the desktop's file manager over D-Bus, and opens its containing folder when that
 * does not work. A reveal returns once the call is sent, and the outcome reaches the callback
 * later from the event loop. With no bus connection the fallback runs at once, so the callback can
 * fire before reveal() returns. An atomic override lets another implementation take the place of
 * the shared one.
 */
#include "IFileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace
{
// A file manager that hangs must not hold the fallback back for the default 25 s.
constexpr int callTimeoutMs = 5000;

class FileRevealDBus final : public QObject, public IFileReveal
{
public:
    explicit FileRevealDBus(const QDBusConnection &session)
        : m_session(session)
    {
    }

    void reveal(const QString &path, const std::function<void(Outcome)> &done) override
    {
        const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        if (!m_session.isConnected()) {
            openFolder(file, done);
            return;
        }
        QDBusMessage showItems = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs, so the path goes percent-encoded (a space becomes %20);
        // the empty second argument is the startup id.
        showItems << QStringList { QString::fromUtf8(file.toEncoded()) } << QString();
        // Watcher and connection both belong to this object: if it is destroyed first, done is not
        // called.
        auto *watcher = new QDBusPendingCallWatcher(m_session.asyncCall(showItems, callTimeoutMs), this);
        connect(
            watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, file, done](QDBusPendingCallWatcher *) {
                watcher->deleteLater();
                if (watcher->isError()) {
                    openFolder(file, done);
                    return;
                }
                if (done)
                    done(ShownInFileManager);
            });
    }

private:
    static void openFolder(const QUrl &file, const std::function<void(Outcome)> &done)
    {
        // The parent folder, not the file: opening the file's own URL would launch it in its
        // application.
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
        const bool opened = QDesktopServices::openUrl(folder);
        if (done)
            done(opened ? OpenedFolder : Failed);
    }

    QDBusConnection m_session;
};

std::atomic<IFileReveal *> overrideReveal { nullptr };
} // namespace

IFileReveal &fileReveal()
{
    // Read on every call, so an override set later still wins; the session bus is first touched
    // when none is set.
    if (IFileReveal *fake = overrideReveal.load())
        return *fake;
    static FileRevealDBus real { QDBusConnection::sessionBus() };
    return real;
}

void setFileRevealOverride(IFileReveal *fake)
{
    overrideReveal = fake;
}

std::unique_ptr<IFileReveal> makeDBusFileReveal(const QDBusConnection &session)
{
    return std::make_unique<FileRevealDBus>(session);
}

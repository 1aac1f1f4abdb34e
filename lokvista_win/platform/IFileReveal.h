#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDBusConnection;

// Shows a file in the desktop's file manager with the file selected: org.freedesktop.FileManager1.ShowItems
// on the session bus; when no file manager answers there, the folder that holds the file is opened through
// QDesktopServices. The path is handed over as a file URI, never through a shell.
class IFileReveal
{
public:
    enum Outcome {
        ShownInFileManager, // ShowItems was accepted
        OpenedFolder, // the fallback opened the parent folder
        Failed, // neither worked
    };

    virtual ~IFileReveal() = default;
    // Returns at once; done (may be empty) runs once on the calling thread with the outcome. Needs the calling
    // thread's event loop.
    virtual void reveal(const QString &path, const std::function<void(Outcome)> &done = {}) = 0;
};

// The session bus's (made on first use, after the application object), or the override a test installed.
IFileReveal &fileReveal();
// nullptr restores the real one; the caller keeps ownership.
void setFileRevealOverride(IFileReveal *fake);
// Over any connection, for tests.
std::unique_ptr<IFileReveal> makeDBusFileReveal(const QDBusConnection &session);

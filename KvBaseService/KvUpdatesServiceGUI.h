#pragma once

#include "LINUX/KvInstallerTrust.h"

#include <Mirtavel/IKvBuildVersion.h>
#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvHTTPDownload.h>
#include <Mirtavel/IKvLocalization.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// Everything the user sees of an update: the check from the menu with its busy window, the up-to-date,
// "No Internet" and "not available in this build" boxes, the window that offers a version, the installer's download
// with progress and Cancel, the confirmation, and the hand-over to the installer. GUI thread only; every answer (the
// server's, the download's, the user's) comes back through the application's event loop.
//
// The installer runs only once it is verified as signed by the publisher, and then only when the program's
// install handler agrees: the handler closes the program's windows through their own close path first.
class KvUpdatesServiceGUI final
{
public:
    KvUpdatesServiceGUI();
    ~KvUpdatesServiceGUI();
    KvUpdatesServiceGUI(const KvUpdatesServiceGUI &) = delete;
    KvUpdatesServiceGUI &operator=(const KvUpdatesServiceGUI &) = delete;

    static std::shared_ptr<KvUpdatesServiceGUI> Shared();
    // Adds the library's catalogue to the localization manager, once per process; needs the application
    // object.
    static void RegisterServiceTranslations();

    // A record shows that version at once; null checks with the server first.
    virtual void BeginUpdatesWnd(std::shared_ptr<const IKvBuildVersion> version);

private:
    void CheckForUpdates();
    void OnLatestVersion(const std::shared_ptr<const IKvBuildVersion> &version);
    void CheckUpdateNetError();
    void ShowUpdatesUnavailable();
    void RaiseDownload();
    void UpdateForVersion(const std::shared_ptr<const IKvBuildVersion> &version);
    std::string InstallerPath() const;
    void DowloadForVersion(const std::shared_ptr<const IKvBuildVersion> &version);
    void OnDownloadFinished(const std::shared_ptr<const IKvError> &error);
    // The download's own reason by its kind (disk space, cut short, stalled, the server's status), else the
    // box of a missing connection; OK only. A null error is a download that never started.
    void ShowDownloadFailed(const std::shared_ptr<const IKvError> &error = nullptr);
    void InstallUpdate();
    void OnInstallerVerified(
        const std::string &path, const std::shared_ptr<const IKvError> &error, const KvInstallerIdentity &identity);
    void RunInstaller(const std::string &path, const KvInstallerIdentity &identity);
    void OnLanguageChanged(KvLanguageCode code, void *owner);

    std::string m_installerPath;
    std::shared_ptr<IKvHTTPDownload> m_download;
    // From the download's start to its completion or cancel: its window is on screen, with Cancel.
    bool m_downloading = false;
};
} // namespace Mirtavel

// The update flow: what the user sees from a check to the installer's start.
//
// Check from the menu: the download's window to the front while one runs; the "not available" box in a build
// without an update server; else busy window -> up-to-date box, "No Internet" box (Retry checks again) or the
// window that offers the version. An automatic check that replaces the menu's request answers it. Offered version: skip
// (stored), remind later, or install -> download with progress and Cancel -> "No Internet" box without Retry, or the
// confirmation -> verification on a pool thread -> the failed-verification box (the file is deleted), or the install
// handler's answer -> start -> the application's loop ends. Everything but the verification runs on the GUI thread.
#include "KvUpdatesServiceGUI.h"

#include "KvBaseServiceGlobals.h"
#include "KvMessageBoxWinCtr.h"
#include "KvProgressCtrWin.h"
#include "KvUpdateEndpoint.h"
#include "KvUpdateInfoWndCtrWin.h"
#include "KvUpdatesService.h"
#include "KvWindowHolder.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvHTTPDownload.h>
#include <Mirtavel/IKvLocalizationMgr.h>
#include <Mirtavel/IKvLogConfig.h>

#include <QApplication>
#include <QThreadPool>

namespace Mirtavel
{
namespace
{
    constexpr int downloadTimeout = 60; // seconds without a byte
    // A folder or a file in use at every name up to here: the download fails to open its file.
    constexpr int lastInstallerNumber = 1000;

    std::string utf8(const QString &text)
    {
        return text.toStdString();
    }

    // Windows need a QApplication; a program with only a core application gets log lines instead.
    bool canShowWindows()
    {
        return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    }

    // The progress window as a busy indicator while a check runs, or as a percentage bar with Cancel while
    // an installer downloads.
    std::shared_ptr<KvProgressCtr> showProgress(bool download)
    {
        const std::shared_ptr<KvProgressCtr> progress = KvProgressCtrWin::Shared();
        progress->SetDeterminate(download);
        progress->SetCancelHidden(!download);
        progress->SetWindowTitle(utf8(QObject::tr("Software Update")));
        progress->SetText(
            download ? utf8(QObject::tr("Downloading updates...")) : utf8(QObject::tr("Checking for updates...")));
        progress->Show();
        return progress;
    }

    std::shared_ptr<IKvProductMeta> productMeta()
    {
        return IKvUpdatesService::Shared()->GetProductMeta();
    }
} // namespace

KvUpdatesServiceGUI::KvUpdatesServiceGUI()
{
    IKvLocalizationMgr::SharedLocalizationMgr()->AddListener(
        [this](KvLanguageCode code, void *owner) { OnLanguageChanged(code, owner); }, this);
}

KvUpdatesServiceGUI::~KvUpdatesServiceGUI()
{
    IKvLocalizationMgr::SharedLocalizationMgr()->RemoveListener(this);
}

std::shared_ptr<KvUpdatesServiceGUI> KvUpdatesServiceGUI::Shared()
{
    std::shared_ptr<KvUpdatesServiceGUI> &holder = KvBaseServiceGlobals::UpdatesServiceGUIHolder();
    if (!holder)
        holder = std::make_shared<KvUpdatesServiceGUI>();
    return holder;
}

void KvUpdatesServiceGUI::RegisterServiceTranslations()
{
    static bool registered = false;
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    IKvLocalizationMgr::SharedLocalizationMgr()->AddLocalization(
        IKvLocalization::MallocLocalization(":/Language/Language/", "BaseService"));
}

void KvUpdatesServiceGUI::BeginUpdatesWnd(std::shared_ptr<const IKvBuildVersion> version)
{
    if (!canShowWindows()) {
        IKvLogConfig::Printf("KvUpdatesServiceGUI: no QApplication, no update window");
        return;
    }
    if (version)
        UpdateForVersion(version);
    else
        CheckForUpdates();
}

void KvUpdatesServiceGUI::CheckForUpdates()
{
    // The download's window has the only Cancel; a check would take the window over.
    if (m_downloading) {
        RaiseDownload();
        return;
    }
    // A build without an update server: nothing to retry.
    if (const auto meta = productMeta(); meta && KvUpdateEndpoint(meta->GetCompanyName()).empty()) {
        ShowUpdatesUnavailable();
        return;
    }
    const std::shared_ptr<KvProgressCtr> progress = showProgress(false);
    // Following: an automatic check that replaces this request answers the busy window too.
    const auto started = KvBaseServiceGlobals::UpdatesServiceHolder()->GetLatestVersionFollowing(
        [this](std::shared_ptr<const IKvBuildVersion> latest) { OnLatestVersion(latest); });
    if (!started || !started->Succeed()) {
        progress->Close();
        CheckUpdateNetError();
    }
}

void KvUpdatesServiceGUI::OnLatestVersion(const std::shared_ptr<const IKvBuildVersion> &version)
{
    // A download started meanwhile (from an automatic check's offer) now owns the progress window.
    if (!m_downloading)
        KvProgressCtrWin::Shared()->Close();
    if (!version) {
        CheckUpdateNetError();
        return;
    }
    const auto meta = productMeta();
    const std::string name = meta ? meta->GetName() : std::string();
    const std::string current = meta ? meta->GetVersion() : std::string();
    if (version->IsUpdateToDate(current)) {
        KvMessageBoxWinCtr::ShowMessageBox(utf8(QObject::tr("Software Update")),
            utf8(QObject::tr("You’re up-to-date!")),
            name + " " + current + " " + utf8(QObject::tr("is currently the newest version available.")), nullptr,
            std::string(), std::string());
        return;
    }
    // Also a version the user skipped: asked from the menu, it is shown.
    UpdateForVersion(version);
}

void KvUpdatesServiceGUI::CheckUpdateNetError()
{
    KvMessageBoxWinCtr::ShowMessageBox(
        utf8(QObject::tr("Software Update")), utf8(QObject::tr("No Internet")),
        utf8(QObject::tr("Cannot connect to update server.")),
        [this](int button) {
            if (button == 1)
                CheckForUpdates();
        },
        utf8(QObject::tr("Cancel")), utf8(QObject::tr("Retry")));
}

void KvUpdatesServiceGUI::ShowUpdatesUnavailable()
{
    KvMessageBoxWinCtr::ShowMessageBox(utf8(QObject::tr("Software Update")), std::string(),
        utf8(QObject::tr("Updates are not available in this build.")), nullptr, std::string(), std::string());
}

void KvUpdatesServiceGUI::RaiseDownload()
{
    if (const std::shared_ptr<KvProgressCtrWin> &window = KvBaseServiceGlobals::ProgressHolder()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void KvUpdatesServiceGUI::UpdateForVersion(const std::shared_ptr<const IKvBuildVersion> &version)
{
    std::shared_ptr<KvUpdateInfoWndCtrWin> &holder = KvBaseServiceGlobals::UpdateInfoHolder();
    if (!holder)
        holder = KvMakeWindow<KvUpdateInfoWndCtrWin>();
    const std::shared_ptr<KvUpdateInfoWndCtrWin> window = holder;
    window->ShowUpdateInfo(version, [this, version](KvInfoWindowCompleteCode code) {
        switch (code) {
        case KvInfoWindowSkipVersion:
            version->SkipThisVersion();
            break;
        case KvInfoWindowInstallUpdate:
            DowloadForVersion(version);
            break;
        case KvInfoWindowRemindLater:
            break;
        }
    });
}

std::string KvUpdatesServiceGUI::InstallerPath() const
{
    // The settings store makes the folder it keeps its file in; the installer goes beside that file.
    IKvAppSettings::Shared();
    const std::string folder = IKvFileProvider::GetGenericPath(IKvFileProvider::PathAppData);
    const auto meta = productMeta();
    const std::string name = meta ? meta->GetName() : std::string();
    std::string candidate;
    for (int number = 1; number <= lastInstallerNumber; ++number) {
        // Linux runs the file by its mode, not its name: the name keeps the form users know.
        candidate = IKvFileProvider::AppendPathComponent(
            folder, name + (number == 1 ? std::string() : std::to_string(number)) + ".exe");
        if (!IKvFileProvider::PathFileExist(candidate) || IKvFileProvider::RemoveFile(candidate)->Succeed())
            break;
    }
    return candidate;
}

void KvUpdatesServiceGUI::DowloadForVersion(const std::shared_ptr<const IKvBuildVersion> &version)
{
    const std::string url = version->GetDownloadURL();
    // The address comes from the server: a file:, qrc: or data: URL would make the "download" a local file or
    // bytes of the reply itself. Refused like a failed download, before anything is touched or fetched.
    if (!KvIsSecureOrLoopbackUrl(url)) {
        IKvLogConfig::Printf("KvUpdatesServiceGUI: download URL refused: %s", url.c_str());
        ShowDownloadFailed();
        return;
    }
    m_installerPath = InstallerPath();
    m_download = IKvHTTPDownload::MallocHTTPDownload(url, m_installerPath);

    const std::shared_ptr<KvProgressCtr> progress = showProgress(true);
    progress->SetCancelCallback([this] {
        m_downloading = false;
        if (m_download)
            m_download->Cancel();
        KvProgressCtrWin::Shared()->Close();
    });
    m_download->SetProgressCallback([](float percent) { KvProgressCtrWin::Shared()->SetValue(int(percent)); });
    m_downloading = true;
    m_download->Start([this](std::shared_ptr<const IKvError> error) { OnDownloadFinished(error); }, downloadTimeout);
}

void KvUpdatesServiceGUI::OnDownloadFinished(const std::shared_ptr<const IKvError> &error)
{
    m_downloading = false;
    KvProgressCtrWin::Shared()->Close();
    if (!error || !error->Succeed()) {
        if (error)
            IKvLogConfig::Printf(error);
        ShowDownloadFailed(error);
        return;
    }
    KvMessageBoxWinCtr::ShowMessageBox(
        utf8(QObject::tr("Software Update")), std::string(),
        utf8(QObject::tr("The new version will be installed to complete the update.")),
        [this](int) { InstallUpdate(); }, std::string(), std::string());
}

void KvUpdatesServiceGUI::ShowDownloadFailed(const std::shared_ptr<const IKvError> &error)
{
    const int code = error ? error->Code() : KvErrFailure;
    QString reason;
    if (code == KvDownloadErrorNoSpace)
        reason = QObject::tr("There is not enough free disk space for the update.");
    else if (code == KvDownloadErrorCutShort)
        reason = QObject::tr("The download of the update was cut short.");
    else if (code == KvDownloadErrorStalled)
        reason = QObject::tr("The download of the update stalled.");
    else if (code >= 400 && code <= 599) // an HTTP error status is its own code
        reason = QObject::tr("The update server answered with status %1.").arg(code);
    if (!reason.isEmpty()) {
        KvMessageBoxWinCtr::ShowMessageBox(utf8(QObject::tr("Software Update")), utf8(QObject::tr("Download Failed")),
            utf8(reason), nullptr, std::string(), std::string());
        return;
    }
    KvMessageBoxWinCtr::ShowMessageBox(utf8(QObject::tr("Software Update")), utf8(QObject::tr("No Internet")),
        utf8(QObject::tr("Cannot connect to update server.")), nullptr, std::string(), std::string());
}

void KvUpdatesServiceGUI::InstallUpdate()
{
    // Verified first, before the program is asked to close: a file that fails never costs the user a window.
    const std::string path = m_installerPath;
    QThreadPool::globalInstance()->start([this, path] {
        KvInstallerIdentity identity;
        const auto error = KvVerifyInstaller(path, &identity);
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [this, path, error, identity] { OnInstallerVerified(path, error, identity); },
                Qt::QueuedConnection);
    });
}

void KvUpdatesServiceGUI::OnInstallerVerified(
    const std::string &path, const std::shared_ptr<const IKvError> &error, const KvInstallerIdentity &identity)
{
    if (!error->Succeed()) {
        IKvLogConfig::Printf(error);
        IKvFileProvider::RemoveFile(path);
        // Without the library no signature says anything: the user learns which part is missing, not that the
        // update was forged.
        const QString text = error->Code() == KvInstallerCryptoUnavailable
            ? QObject::tr("The library that checks the update's signature could not be loaded (%1). Nothing was "
                          "installed.")
                  .arg(QString::fromStdString(KvCryptoLoadFailure()))
            : QObject::tr("The downloaded update failed verification and was deleted. Nothing was installed.");
        KvMessageBoxWinCtr::ShowMessageBox(utf8(QObject::tr("Software Update")),
            utf8(QObject::tr("Update Not Verified")), utf8(text), nullptr, std::string(), std::string());
        return;
    }
    // The program's handler closes its windows through their own close path (a running scan, unsaved
    // results) and may answer later, after a dialog of its own; only its first answer counts.
    const IKvUpdatesService::InstallHandler handler = KvBaseServiceGlobals::UpdatesServiceHolder()->GetInstallHandler();
    if (!handler) {
        RunInstaller(path, identity);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    handler([this, path, identity, answered](bool install) {
        if (*answered)
            return;
        *answered = true;
        if (install)
            RunInstaller(path, identity);
        else
            IKvLogConfig::Printf("KvUpdatesServiceGUI: the program declined the installation");
    });
}

void KvUpdatesServiceGUI::RunInstaller(const std::string &path, const KvInstallerIdentity &identity)
{
    const auto error = KvStartInstaller(path, identity);
    if (!error->Succeed()) {
        IKvLogConfig::Printf(error);
        KvMessageBoxWinCtr::ShowMessageBox(utf8(QObject::tr("Software Update")), std::string(),
            utf8(QObject::tr("The update could not be started.")), nullptr, std::string(), std::string());
        return;
    }
    QCoreApplication::exit(0);
}

void KvUpdatesServiceGUI::OnLanguageChanged(KvLanguageCode, void *)
{
    if (!canShowWindows())
        return;
    const std::shared_ptr<KvProgressCtr> progress = KvProgressCtrWin::Shared();
    progress->SetWindowTitle(utf8(QObject::tr("Software Update")));
    if (progress->IsVisible())
        progress->SetText(progress->IsCancelHidden() ? utf8(QObject::tr("Checking for updates..."))
                                                     : utf8(QObject::tr("Downloading updates...")));
}
} // namespace Mirtavel

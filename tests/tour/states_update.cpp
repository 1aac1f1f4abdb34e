// The update windows, opened through the update service as the program opens them, against a local server:
// the check's busy window, a download standing at 42 %, the up-to-date, "No Internet" and "not available in
// this build" boxes, the window that offers QuorixLokvista 4.2.0 to a 4.0.0, the confirmation before
// installing, the box of a download that did not fit on the disk and the box of an installer that failed
// verification, in English and Japanese, and the "No Internet" box in Portuguese.
// Each state restores the service, the language, the endpoint setting and the application's icon.
#include "LocalHttpServer.h"
#include "PartialHttpReply.h"
#include "Tour.h"

#include <Mirtavel/IKvLocalizationMgr.h>
#include <Mirtavel/IKvUpdatesService.h>

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

using namespace Mirtavel;

namespace
{
const char messageBox[] = "KvMessageBoxWinCtrClass";
const char progressWindow[] = "KvProgressCtrWinClass";
const char infoWindow[] = "KvUpdateInfoWndCtrWinClass";
const char endpointSetting[] = "KV_UPDATE_BASE_QUORIX";
const QByteArray updatePath = "/API/update_information/";
const QString installer = QStringLiteral("/QuorixLokvista.exe");

QWidget *shown(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    }
    return nullptr;
}

// The window the service shows next; the state fails should it not come.
QWidget *waitFor(const char *name)
{
    if (!Tour::waitUntil([name] { return shown(name) != nullptr; }, 60000))
        Tour::fail(QStringLiteral("waited a minute for the window %1").arg(QLatin1String(name)));
    return shown(name);
}

void click(const char *window, const char *button)
{
    if (QWidget *w = waitFor(window)) {
        if (auto *b = w->findChild<QAbstractButton *>(button))
            b->click();
    }
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

KvLanguageCode languageCode(const QString &language)
{
    if (language == QLatin1String("ja"))
        return KvLanguageCodeJapanese;
    if (language == QLatin1String("pt"))
        return KvLanguageCodePortuguese;
    return KvLanguageCodeEnglish;
}

// The program's product, its language and icon, and the brand's endpoint on a local server, for one state.
class UpdateScene
{
public:
    explicit UpdateScene(const QString &language)
        : m_hadEndpoint(qEnvironmentVariableIsSet(endpointSetting))
        , m_endpoint(qgetenv(endpointSetting))
        , m_icon(QApplication::windowIcon())
    {
        qputenv(endpointSetting, server.baseUrl().toUtf8());
        server.setBody(updatePath, "{\"code\":201}");
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/resource/lokvista128.png")));
        auto meta = IKvProductMeta::MallocProductMeta("1");
        meta->SetName("QuorixLokvista");
        meta->SetVersion("4.0.0");
        meta->SetCompanyName("Quorix");
        const auto service = IKvUpdatesService::Shared();
        service->SetProductMeta(meta, false);
        // Nothing downloaded in the tour is ever started.
        service->SetInstallHandler([](std::function<void(bool)> install) { install(false); });
        const KvLanguageCode code = languageCode(language);
        if (code != KvLanguageCodeEnglish)
            IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(code);
    }
    ~UpdateScene()
    {
        for (const char *name : { messageBox, progressWindow, infoWindow }) {
            while (QWidget *w = shown(name))
                w->close();
        }
        Tour::settle(10);
        server.release();
        const auto localization = IKvLocalizationMgr::SharedLocalizationMgr();
        if (localization->CurrentLanguageCode() != KvLanguageCodeEnglish)
            localization->SetCurrentLanguageCode(KvLanguageCodeEnglish);
        const auto service = IKvUpdatesService::Shared();
        service->SetInstallHandler(nullptr);
        service->SetProductMeta(nullptr, false);
        QApplication::setWindowIcon(m_icon);
        if (m_hadEndpoint)
            qputenv(endpointSetting, m_endpoint);
        else
            qunsetenv(endpointSetting);
    }
    UpdateScene(const UpdateScene &) = delete;
    UpdateScene &operator=(const UpdateScene &) = delete;

    // The server offers 4.2.0, to be downloaded from url.
    void offer(const QString &url)
    {
        server.setBody(updatePath,
            json({ { "code", 400 }, { "version", "4.2.0" }, { "publish_time", "Tue Mar 10 09:00:00 2026" },
                { "update_content",
                    "<ul><li>Similar images are found up to twice as fast in large photo folders.</li>"
                    "<li>The results window remembers its sort order.</li>"
                    "<li>Removing to the trash no longer stops at names with special characters.</li></ul>" },
                { "download_url", url } }));
    }

    LocalHttpServer server;

private:
    bool m_hadEndpoint;
    QByteArray m_endpoint;
    QIcon m_icon;
};

QImage grabShown(const char *name)
{
    QWidget *window = waitFor(name);
    return window ? Tour::grab(window) : QImage();
}

QImage noInternet(const QString &language)
{
    UpdateScene scene(language);
    scene.server.setBody(updatePath, "{}", 503);
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    return grabShown(messageBox);
}

void addStates(const QString &language)
{
    const QString suffix = QLatin1Char('-') + language;

    Tour::add("update-checking" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        scene.server.queueResponse(updatePath, LocalHttpServer::heldResponse("{\"code\":201}"));
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        QImage image = grabShown(progressWindow);
        // The answer is handled here, not in the next state.
        scene.server.release();
        waitFor(messageBox);
        return image;
    });

    Tour::add("update-downloading" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        PartialHttpReply partial(1000, 420);
        scene.offer(partial.url(installer));
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        click(infoWindow, "pushButtonInstall");
        QWidget *progress = waitFor(progressWindow);
        if (!progress)
            return QImage();
        const QPointer<QProgressBar> bar = progress->findChild<QProgressBar *>("progressBar");
        // The server stops sending at 42 %: the bar gets there and stays.
        if (!Tour::waitUntil([bar] { return bar && bar->value() == 42; }, 60000)) {
            Tour::fail(QStringLiteral("the download's bar was to stand at 42 %, stood at %1")
                           .arg(bar ? QString::number(bar->value()) : QStringLiteral("none")));
            return QImage();
        }
        QImage image = Tour::grab(progress);
        click(progressWindow, "cancelBtn");
        return image;
    });

    Tour::add("update-uptodate" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        return grabShown(messageBox);
    });

    Tour::add("update-nointernet" + suffix, [language](const Tour::Context &) { return noInternet(language); });

    // A build without an update server: said at once, with OK only.
    Tour::add("update-unavailable" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        qputenv(endpointSetting, QByteArray());
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        return grabShown(messageBox);
    });

    Tour::add("update-available" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        scene.offer(scene.server.url(installer));
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        return grabShown(infoWindow);
    });

    Tour::add("update-install" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        scene.server.setBody(installer.toUtf8(), "#!/bin/sh\n");
        scene.offer(scene.server.url(installer));
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        click(infoWindow, "pushButtonInstall");
        return grabShown(messageBox);
    });

    // A download that names its own reason: more than the disk holds.
    Tour::add("update-download-nospace" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        LocalHttpServer::Response huge;
        huge.headers = { { "Content-Length", "4611686018427387904" } };
        huge.announceLength = false;
        huge.body = "MZ";
        huge.stallAfter = 2;
        scene.server.setRoute(installer.toUtf8(), huge);
        scene.offer(scene.server.url(installer));
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        click(infoWindow, "pushButtonInstall");
        return grabShown(messageBox);
    });

    // An installer without the publisher's signature: deleted, and the user is told.
    Tour::add("update-verify-failed" + suffix, [language](const Tour::Context &) {
        UpdateScene scene(language);
        scene.server.setBody(installer.toUtf8(), "#!/bin/sh\n");
        scene.offer(scene.server.url(installer));
        IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        click(infoWindow, "pushButtonInstall");
        click(messageBox, "btn1");
        return grabShown(messageBox);
    });
}

const bool registered = [] {
    addStates(QStringLiteral("en"));
    addStates(QStringLiteral("ja"));
    Tour::add("update-nointernet-pt", [](const Tour::Context &) { return noInternet(QStringLiteral("pt")); });
    return true;
}();
} // namespace

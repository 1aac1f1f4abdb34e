#pragma once

// What the tests of the update windows and flow share: the windows found by their object names as a user
// meets them, a throw-away publisher key made with libcrypto, the recording installer, and the server's
// offer of a new version.

#include "KvServiceTestSupport.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvLocalizationMgr.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTextEdit>

#include <openssl/evp.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace KvUpdateTest
{
inline const char messageBox[] = "KvMessageBoxWinCtrClass";
inline const char progressWindow[] = "KvProgressCtrWinClass";
inline const char infoWindow[] = "KvUpdateInfoWndCtrWinClass";

inline const char productName[] = "QuorixLokvista";
inline const QByteArray installerPath = "/QuorixLokvista.exe";

// The record the program hands over, with the name the update windows show.
inline std::shared_ptr<Mirtavel::IKvProductMeta> product(const std::string &version = "4.0.0")
{
    auto meta = KvServiceTest::product(version);
    meta->SetName(productName);
    return meta;
}

// A local server answering "up to date" as the brand's endpoint, and the service handed the product with an
// install handler that declines: nothing downloaded is ever started in a test process.
inline std::unique_ptr<LocalHttpServer> serveUpdates()
{
    auto server = std::make_unique<LocalHttpServer>();
    KvServiceTest::useEndpoint(server->baseUrl());
    server->setRoute(KvServiceTest::updatePath, KvServiceTest::reply("{\"code\":201}"));
    const auto service = Mirtavel::IKvUpdatesService::Shared();
    service->SetProductMeta(product(), false);
    service->SetInstallHandler([](std::function<void(bool)> install) { install(false); });
    return server;
}

// The visible top-level window of that name, or null.
inline QWidget *shown(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    }
    return nullptr;
}

inline QWidget *waitForWindow(const char *name)
{
    LocalHttpServer::waitUntil([name] { return shown(name) != nullptr; });
    return shown(name);
}

inline bool waitUntilGone(const char *name)
{
    return LocalHttpServer::waitUntil([name] { return shown(name) == nullptr; });
}

inline QString labelText(QWidget *window, const char *label)
{
    auto *child = window ? window->findChild<QLabel *>(label) : nullptr;
    return child ? child->text() : QStringLiteral("<no %1>").arg(label);
}

inline QAbstractButton *button(QWidget *window, const char *name)
{
    return window ? window->findChild<QAbstractButton *>(name) : nullptr;
}

// Clicks a visible button of window; false when there is none.
inline bool click(QWidget *window, const char *name)
{
    QAbstractButton *b = button(window, name);
    if (!b || !b->isVisible())
        return false;
    b->click();
    return true;
}

// Runs the deletions windows asked for, as the event loop would.
inline void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes every update window left open and lets Qt delete what was released.
inline void closeAll()
{
    for (const char *name : { messageBox, progressWindow, infoWindow }) {
        while (QWidget *w = shown(name))
            w->close();
    }
    flushDeletions();
}

// The server's offer of version, downloaded from url.
inline QByteArray offer(const QString &url, const QByteArray &version = "4.2.0",
    const QByteArray &notes = "<ul><li>Faster scans</li><li>Fewer clicks</li></ul>")
{
    QJsonObject reply { { "code", 400 }, { "version", QString::fromUtf8(version) },
        { "publish_time", "Tue Mar 12 10:00:00 2024" }, { "update_content", QString::fromUtf8(notes) },
        { "download_url", url } };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// A shell script that writes the number of its arguments into marker. It ends with a comment, so a change of
// its last byte leaves it runnable.
inline QByteArray recordingInstaller(const QString &marker)
{
    return "#!/bin/sh\necho $# > '" + QFile::encodeName(marker) + "'\n# QuorixLokvista 4.2.0\n";
}

// A publisher's key pair made for one test run; nothing of it is kept.
class TestSigner
{
public:
    TestSigner()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (context && EVP_PKEY_keygen_init(context) == 1)
            EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~TestSigner() { EVP_PKEY_free(m_key); }
    TestSigner(const TestSigner &) = delete;
    TestSigner &operator=(const TestSigner &) = delete;

    bool isValid() const { return m_key != nullptr; }

    // The raw public key, base64: the form of the build setting.
    QByteArray publicKey() const
    {
        unsigned char raw[32];
        size_t size = sizeof raw;
        if (EVP_PKEY_get_raw_public_key(m_key, raw, &size) != 1)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(raw), int(size)).toBase64();
    }

    // A signed file whose body then had its last byte changed: a recording installer still runs.
    QByteArray signWithOneByteChanged(const QByteArray &body) const
    {
        QByteArray changed = sign(body);
        changed[body.size() - 1] = char(changed[body.size() - 1] ^ 0x20);
        return changed;
    }

    // The body, its signature and "KVEDSIG1".
    QByteArray sign(const QByteArray &body) const
    {
        unsigned char signature[64];
        size_t size = sizeof signature;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        const bool signedOk = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1
            && EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char *>(body.constData()),
                   size_t(body.size()))
                == 1;
        EVP_MD_CTX_free(context);
        if (!signedOk)
            return QByteArray();
        return body + QByteArray(reinterpret_cast<const char *>(signature), int(size)) + "KVEDSIG1";
    }

private:
    EVP_PKEY *m_key = nullptr;
};

// The folder the installer is downloaded into: beside "configure.kvcfg".
inline QString installerFolder()
{
    return QFileInfo(KvServiceTest::settingsFile()).absolutePath();
}

// Tells whether anyone opened the FIFO for reading while it watched. Its writing end opens without blocking
// only while a reader has the FIFO open; it is closed at once, which lets that reader go on (it reads the end
// of the stream), so a GUI thread blocked on the FIFO is set free and the fault shows as a failure.
class FifoWatch
{
public:
    explicit FifoWatch(const QString &fifo)
        : m_path(QFile::encodeName(fifo))
        , m_thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                } else {
                    ::usleep(1000);
                }
            }
        })
    {
    }
    ~FifoWatch() { stop(); }
    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;

    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_opened;
    }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_opened { false };
    std::thread m_thread;
};
} // namespace KvUpdateTest

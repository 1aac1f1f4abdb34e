/*
 * Works out where update requests go and which device id they carry. A brand picks a base, the
 * environment's value before the build's, and usableBase either reduces it to scheme, host and
 * port or rejects it with an empty text, which KvUpdateEndpoint passes on. The device id is a hash
 * over the machine's id or, without one, over a seed kept in the app settings.
 */
#include "KvUpdateEndpoint.h"

#include "KvBaseServiceGlobals.h"
#include "KvUpdateSettings.h"

#include <Mirtavel/IKvAppSettings.h>

#include <QCryptographicHash>
#include <QHostAddress>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

namespace Mirtavel
{
namespace
{
    // The base of the setting named name: the environment's value when the variable is set (even empty),
    // else the build's.
    QString baseSetting(const char *name, const char *built)
    {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString::fromUtf8(built);
    }

    bool secureOrLoopback(const QUrl &url)
    {
        // QHostAddress parses literal addresses and looks up no names, so plain http to
        // "localhost" is refused.
        if (!url.isValid() || url.host().isEmpty())
            return false;
        // Plain http only to this machine: what the tests' local server uses.
        return url.scheme() == QLatin1String("https")
            || (url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback());
    }

    QString usableBase(const QString &text)
    {
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        if (!secureOrLoopback(url) || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
            || !(url.path().isEmpty() || url.path() == QLatin1String("/")))
            return QString();
        // Drops a lone "/" so that the path KvUpdateEndpoint appends doesn't start with two
        // slashes.
        return url.adjusted(QUrl::StripTrailingSlash | QUrl::RemovePath).toString(QUrl::FullyEncoded);
    }
} // namespace

std::string KvUpdateEndpoint(const std::string &brand)
{
    QString base;
    if (brand == "Quorix")
        base = baseSetting("KV_UPDATE_BASE_QUORIX", KV_UPDATE_BASE_QUORIX_DEFAULT);
    else if (brand == "Zerpani")
        base = baseSetting("KV_UPDATE_BASE_ZERPANI", KV_UPDATE_BASE_ZERPANI_DEFAULT);
    base = usableBase(base);
    if (base.isEmpty())
        return std::string();
    return base.toStdString() + "/API/update_information/";
}

bool KvIsSecureOrLoopbackUrl(const std::string &url)
{
    // Read as the download reads it.
    return secureOrLoopback(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

std::string KvDeviceId()
{
    QByteArray machine = QSysInfo::machineUniqueId();
#ifdef KV_TEST_HOOKS
    // Tests take the path of a machine without an id.
    if (qEnvironmentVariableIsSet("KV_TEST_NO_MACHINE_ID"))
        machine.clear();
#endif
    if (machine.isEmpty()) {
        const auto settings = IKvAppSettings::Shared();
        const std::string &key = KvBaseServiceGlobals::DeviceSeedKey();
        std::string seed = settings->GetString(key);
        if (seed.empty()) {
            seed = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            settings->SetString(seed, key);
            // Saved at once: if the seed were lost, the next run would make another and so change
            // the device id.
            settings->Save();
        }
        machine = QByteArray::fromStdString(seed);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(machine);
    static constexpr char application[] = "\0KvBaseService update device id";
    // The text starts with a zero byte, so its length comes from sizeof; measured as a C string it
    // would be empty. The 1 taken off is the closing zero.
    hash.addData(QByteArrayView(application, sizeof application - 1));
    return hash.result().toHex().toStdString();
}
} // namespace Mirtavel

#pragma once

// What the service library's tests share: a private settings folder, the product record the program hands
// over, an update endpoint on the local server, and a main with a QApplication on the offscreen platform
// (the update windows open from the service) that also runs the scenarios of KvTestSupport.h.

#include "KvTestSupport.h"
#include "LocalHttpServer.h"

#include <Mirtavel/IKvUpdatesService.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>

namespace KvServiceTest
{
// The update path of the endpoint, as the server sees it.
inline const QByteArray updatePath = "/API/update_information/";

// A record as the program makes it: product id, version and brand.
inline std::shared_ptr<Mirtavel::IKvProductMeta> product(
    const std::string &version = "4.0.0", const std::string &brand = "Quorix", const std::string &id = "P")
{
    auto meta = Mirtavel::IKvProductMeta::MallocProductMeta(id);
    meta->SetVersion(version);
    meta->SetCompanyName(brand);
    return meta;
}

// A JSON reply of the update endpoint.
inline LocalHttpServer::Response reply(const QByteArray &json, int status = 200)
{
    LocalHttpServer::Response response;
    response.status = status;
    response.headers = { { "Content-Type", "application/json" } };
    response.body = json;
    return response;
}

// The answers of GetLatestVersion.
struct Versions {
    Mirtavel::IKvUpdatesService::VersionCallback callback()
    {
        return [this](std::shared_ptr<const Mirtavel::IKvBuildVersion> version) { list.append(std::move(version)); };
    }
    bool waitFor(int count) const
    {
        return LocalHttpServer::waitUntil([&] { return list.size() >= count; });
    }
    QList<std::shared_ptr<const Mirtavel::IKvBuildVersion>> list;
};

// The one answer to a request for product, from the local server's reply; null when none came.
inline std::shared_ptr<const Mirtavel::IKvBuildVersion> answerFor(const std::shared_ptr<Mirtavel::IKvProductMeta> &meta)
{
    const auto service = Mirtavel::IKvUpdatesService::Shared();
    service->SetProductMeta(meta, false);
    Versions versions;
    if (!service->GetLatestVersion(versions.callback())->Succeed() || !versions.waitFor(1))
        return nullptr;
    return versions.list.value(0);
}

// Points the brand's endpoint at the local server (or at base) for the rest of the process and its children.
inline void useEndpoint(const QString &base, const char *variable = "KV_UPDATE_BASE_QUORIX")
{
    qputenv(variable, base.toUtf8());
}

// A settings folder of the test's own, set before anything reads the store; scenario children get the
// same folder.
inline QString privateConfigHome()
{
    static const QString path = [] {
        if (qEnvironmentVariableIsSet("KV_SERVICE_TEST_CONFIG_HOME"))
            return qEnvironmentVariable("KV_SERVICE_TEST_CONFIG_HOME");
        static QTemporaryDir folder;
        qputenv("KV_SERVICE_TEST_CONFIG_HOME", QFile::encodeName(folder.path()));
        return folder.path();
    }();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    return path;
}

// "configure.kvcfg" of this program in the private folder.
inline QString settingsFile()
{
    return privateConfigHome() + "/" + QCoreApplication::applicationName() + "/configure.kvcfg";
}
// The application of a scenario's child process, which runs before any other is made.
struct ScenarioArguments {
    int argc = 1;
    char name[6] = "child";
    char *argv[2] = { name, nullptr };
};
class ScenarioApplication : private ScenarioArguments, public QCoreApplication
{
public:
    ScenarioApplication()
        : QCoreApplication(argc, argv)
    {
    }
};
} // namespace KvServiceTest

#define KV_SERVICE_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        KvServiceTest::privateConfigHome();                                                                            \
        return KvTest::dispatch(argc, argv, [](int count, char **values) {                                             \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
            QApplication app(count, values);                                                                           \
            TestObject test;                                                                                           \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            return QTest::qExec(&test, count, values);                                                                 \
        });                                                                                                            \
    }

// bench_kvsettings: Save of a 1 MB settings document against a plain WriteJsonFile of the same document
// to the same folder. Save writes beside the file, flushes it to disk and renames it over the old one;
// the difference is the price of never leaving a cut file behind.
#include "KvBench.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvJsonWriter.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Mirtavel;

int main()
{
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    const auto store = IKvAppSettings::Shared();
    for (int i = 0; store->GetJsonValue()->ToJsonString().size() < 1000 * 1000; ++i) {
        for (int j = 0; j < 100; ++j)
            store->SetString("value of entry " + std::to_string(i * 100 + j), "key" + std::to_string(i * 100 + j));
    }
    const auto document = store->GetJsonValue();
    const std::string plain = IKvFileProvider::AppendPathComponent(
        IKvFileProvider::GetGenericPath(IKvFileProvider::PathAppData), "plain.json");
    const auto [save, write] = KvBench::interleaved(
        15, [&] { store->Save(); }, [&] { IKvJsonWriter::WriteJsonFile(plain, *document); });
    std::printf("document %.2f MB\n", document->ToJsonString().size() / 1e6);
    std::printf("Save %.2f ms, plain WriteJsonFile %.2f ms (medians of 15, interleaved)\n", save * 1e3, write * 1e3);
    std::printf("save ratio %.3f\n", save / write);
    return 0;
}

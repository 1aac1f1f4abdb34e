// bench_kvlocalization: one language switch (SetCurrentLanguageCode with six catalogues and two
// listeners) against its floor in the same run: one settings Save and six QTranslator::load of the same
// files into installed translators. The switch alternates between French and German, so every load is real.
#include "KvBench.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvLocalization.h>
#include <Mirtavel/IKvLocalizationMgr.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

using namespace Mirtavel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    const std::string folder = KV_BENCH_CATALOGUES;

    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    for (int i = 0; i < 6; ++i)
        manager->AddLocalization(IKvLocalization::MallocLocalization(folder, "Test"));
    int told = 0;
    int owners[2];
    for (int &owner : owners)
        manager->AddListener([&told](KvLanguageCode, void *) { ++told; }, &owner);

    std::vector<std::unique_ptr<QTranslator>> floorTranslators;
    for (int i = 0; i < 6; ++i) {
        floorTranslators.push_back(std::make_unique<QTranslator>());
        QCoreApplication::installTranslator(floorTranslators.back().get());
    }
    const auto store = IKvAppSettings::Shared();

    int round = 0;
    const auto [library, floor] = KvBench::interleaved(
        41, [&] { manager->SetCurrentLanguageCode(round++ % 2 ? KvLanguageCodeGerman : KvLanguageCodeFrench); },
        [&] {
            const QString file
                = QString::fromStdString(folder) + (round % 2 ? "/Deutsch_Test.qm" : "/Français_Test.qm");
            for (const auto &translator : floorTranslators)
                (void)translator->load(file);
            store->SetInt(round % 2 ? KvLanguageCodeGerman : KvLanguageCodeFrench, "floor");
            store->Save();
        });
    QCoreApplication::sendPostedEvents(); // the language-change events the loads posted
    if (told != 2 * 2 * 41 || manager->Translate("Cancel", "Cancel").empty()) {
        std::fprintf(stderr, "the switch did not happen: %d calls\n", told);
        return 1;
    }
    std::printf("language switch %.3f ms, floor (one Save, six loads) %.3f ms (medians of 41, interleaved)\n",
        library * 1e3, floor * 1e3);
    std::printf("language-switch ratio %.3f\n", library / floor);
    return 0;
}

// Stop and stalls, measured through the main window as a user meets them (bench/stop.sh).
//
//   bench_stop --tree DIR [--work DIR] [--runs 5] [--only walk|hash|similar|stall]
//
// stop: Scan is pressed on a folder, and Stop (the plus button) once the stage to measure is under way:
// the file walk of DIR (after 20,000 files), the hashing of two equal 4 GiB files by whole content
// (300 ms into it), and the similar-image stage over 2,000 generated photos of 640 x 480 (once the
// comparing of their histograms is 5 % done). The figure is how long the press kept the GUI thread, i.e.
// until the window reads "New Scan"; median of the runs. With each stop, "stopstall" is the longest gap
// of a 5 ms timer on the GUI thread from the press of Scan to the completion, less the 5 ms.
// stall: the longest gap between the ticks of a 5 ms timer on the GUI thread during a whole scan of DIR,
// from the press of Scan to the controller's completion, less the 5 ms; median of the runs.
//
// Runs offscreen with private settings folders, so nothing of the user's is read or written.
#include "IKeepAwake.h"
#include "MainWindow.h"
#include "PrivateFolders.h"
#include "SharedConstants.h"
#include "TLogger.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
class NoKeepAwake final : public IKeepAwake
{
public:
    void request(const QString &, const QString &, const std::function<void(const Result &)> &done) override
    {
        done(Result {});
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

// Lets the event loop run until the condition holds; false after timeoutMs.
bool spinUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

// Two files of the same size and bytes: the matcher must read both whole. Sparse, so they cost no disk.
void makeLargePair(const QString &folder)
{
    QDir().mkpath(folder);
    for (const char *name : { "a.bin", "b.bin" }) {
        QFile file(folder + "/" + name);
        if (file.exists())
            continue;
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(4) << 30)) {
            std::fprintf(stderr, "bench_stop: cannot make %s\n", qPrintable(file.fileName()));
            std::exit(2);
        }
        file.write("the same first bytes");
    }
}

// Seeded photos of shapes; one in fifty a smaller copy of another, so groups form.
void makePhotos(const QString &folder, int count)
{
    if (QDir(folder).entryList({ "*.jpg" }, QDir::Files).size() == count)
        return;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    cv::RNG rng(7);
    cv::Mat last;
    for (int i = 0; i < count; ++i) {
        cv::Mat image;
        if (i % 50 == 49) {
            cv::resize(last, image, cv::Size(480, 360));
        } else {
            image = cv::Mat(480, 640, CV_8UC3, cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), 128));
            for (int s = 0; s < 20; ++s)
                cv::circle(image, cv::Point(rng.uniform(0, 640), rng.uniform(0, 480)), rng.uniform(5, 120),
                    cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255)), cv::FILLED);
        }
        last = image;
        cv::imwrite(QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')).toStdString(), image);
    }
}

struct Scan {
    std::function<void(PxPreferences *)> configure;
    QString folder;
};

void configure(const Scan &scan)
{
    PxPreferences *preferences = PxPreferences::instance();
    preferences->selectionPreferences->scanMethod = PxSelectionPreferences::scanContent;
    preferences->selectionPreferences->scanDupDirectory = false;
    preferences->generalPreferences->hasSimilar = true;
    preferences->ignoreListPreferences->MinFileSize = 0;
    preferences->ignoreListPreferences->MaxFileSize = 100000;
    if (scan.configure)
        scan.configure(preferences);
}

QPushButton *button(MainWindow &window, const char *name)
{
    return window.findChild<QPushButton *>(QLatin1String(name));
}

// The longest gap between the GUI thread's 5 ms ticks, and where it ended (the stage, -1 at the completion).
class GapWatch
{
public:
    GapWatch()
    {
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(TControlUI::instance()->currentStage()); });
        clock.start();
        ticker.start(5);
    }
    qint64 now() const { return clock.nsecsElapsed(); }
    // Counts the wait for the completion too, then stops ticking.
    void finish()
    {
        tick(-1);
        ticker.stop();
    }
    double longestMs() const { return longest / 1e6; }
    // The gap less the tick's own 5 ms.
    double stallMs() const { return std::max(0.0, longest / 1e6 - 5.0); }
    qint64 longestEnd = 0;
    int longestStage = 0;

private:
    void tick(int stage)
    {
        const qint64 at = now();
        if (at - last > longest) {
            longest = at - last;
            longestEnd = at;
            longestStage = stage;
        }
        last = at;
    }
    QElapsedTimer clock;
    QTimer ticker;
    qint64 last = 0;
    qint64 longest = 0;
};

// One press of Stop once ready() holds during the scan; seconds the press held the GUI thread, or -1.
// stallMs: the longest gap of the GUI thread's 5 ms ticks from the press of Scan to the completion.
double stopOnce(const Scan &scan, const std::function<bool()> &ready, bool &completed, double &stallMs)
{
    MainWindow window(QStringList { "bench_stop" });
    configure(scan);
    window.addFolder(scan.folder);
    GapWatch gaps;
    button(window, "btn_scan")->click();
    if (!spinUntil(ready, 600000)) {
        std::fprintf(stderr, "bench_stop: the stage to stop was never reached\n");
        return -1;
    }
    const int stage = TControlUI::instance()->currentStage();
    const QString progress = window.findChild<QLabel *>(QStringLiteral("lab_progress"))->text();
    const qint64 pressed = gaps.now();
    QElapsedTimer clock;
    clock.start();
    button(window, "btn_add")->click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (window.scanMode() != 4)
        std::fprintf(stderr, "bench_stop: the window did not finish the scan after Stop\n");
    // Shows that the press landed in the middle of the stage's work.
    std::fprintf(stderr, "bench_stop: Stop pressed in stage %d at %s of the scan, held %.3f s\n", stage,
        qPrintable(progress), seconds);
    spinUntil([&] { return completed; }, 600000);
    gaps.finish();
    // Where it happened (-1: at the completion).
    std::fprintf(stderr, "bench_stop: longest gap %.1f ms, ending %.3f s after the press of Stop, stage %d\n",
        gaps.longestMs(), (gaps.longestEnd - pressed) / 1e9, gaps.longestStage);
    stallMs = gaps.stallMs();
    completed = false;
    TFileData::instance()->clear();
    return seconds;
}

// The longest gap of the GUI thread's 5 ms ticks from the press of Scan to the completion, in ms.
double stallOnce(const Scan &scan, bool &completed)
{
    MainWindow window(QStringList { "bench_stop" });
    configure(scan);
    window.addFolder(scan.folder);
    GapWatch gaps;
    // Pressed from the loop, so a press that blocks shows as a gap too.
    QTimer::singleShot(20, &window, [&] { button(window, "btn_scan")->click(); });
    spinUntil([&] { return completed; }, 600000);
    gaps.finish();
    // Where it happened, for whoever looks into a stall (-1: at the completion).
    std::fprintf(stderr, "bench_stop: longest gap %.1f ms, ending %.2f s after the press, stage %d\n", gaps.longestMs(),
        gaps.longestEnd / 1e9, gaps.longestStage);
    completed = false;
    TFileData::instance()->clear();
    return gaps.stallMs();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settings;
    if (!settings.isValid())
        return 2;
    usePrivateXdgFolders(settings);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ "tree", "the generated tree (gen_tree) to walk and scan", "DIR" });
    parser.addOption({ "work", "where the large files and photos are made (kept between runs)", "DIR" });
    parser.addOption({ "runs", "runs per figure (default 5)", "N", "5" });
    parser.addOption({ "only", "one figure only: walk, hash, similar or stall", "NAME" });
    parser.process(app);
    const QString tree = parser.value("tree");
    if (tree.isEmpty() || !QFileInfo(tree).isDir()) {
        std::fprintf(stderr, "bench_stop: --tree DIR is needed\n");
        return 2;
    }
    const int runs = std::max(1, parser.value("runs").toInt());
    QTemporaryDir ownWork;
    const QString work = parser.isSet("work") ? parser.value("work") : ownWork.path();

    NoKeepAwake keepAwake;
    setKeepAwakeOverride(&keepAwake);
    TLogger::instance().init(settings.filePath("data"));
    makeLargePair(work + "/large");
    makePhotos(work + "/photos", 2000);

    bool completed = false;
    QObject::connect(TControlUI::instance(), &TControlUI::onAllComplate, [&] { completed = true; });
    TControlUI *controller = TControlUI::instance();

    const Scan walk { [](PxPreferences *p) { p->generalPreferences->hasSimilar = false; }, tree };
    const Scan hash { [](PxPreferences *p) {
                         p->generalPreferences->hasSimilar = false;
                         p->selectionPreferences->scanMethod = PxSelectionPreferences::scanAllContent;
                     },
        work + "/large" };
    const Scan similar { [](PxPreferences *p) { p->generalPreferences->isAddFeatures = true; }, work + "/photos" };

    // Waits for a stage and then a little into it, so the press lands in the middle of its work.
    auto into = [&](int stage, int ms) {
        return [controller, stage, ms, since = std::make_shared<QElapsedTimer>()] {
            if (controller->currentStage() != stage || controller->threadStatus != TControlUI::Starting) {
                since->invalidate();
                return false;
            }
            if (!since->isValid())
                since->start();
            return since->elapsed() >= ms;
        };
    };

    const struct {
        const char *name;
        const Scan &scan;
        std::function<std::function<bool()>()> ready;
    } stops[] = {
        { "walk", walk,
            [&] {
                return std::function<bool()>([controller] {
                    return controller->currentStage() == TControlUI::ScaningFile
                        && controller->scannedFileCount() >= 20000;
                });
            } },
        { "hash", hash, [&] { return std::function<bool()>(into(TControlUI::DuplicateFile, 300)); } },
        { "similar", similar,
            [&] {
                // Comparing under way: progress stage 3 has reported, and not its end.
                return std::function<bool()>([controller] {
                    const double comparing = controller->stageValue(ProgressImageComparing);
                    return controller->currentStage() == TControlUI::SimilarFile
                        && controller->threadStatus == TControlUI::Starting && comparing >= 5 && comparing < 100;
                });
            } },
    };
    const QString only = parser.value("only");
    for (const auto &stop : stops) {
        if (!only.isEmpty() && only != QLatin1String(stop.name))
            continue;
        std::vector<double> seconds;
        std::vector<double> stallsMs;
        for (int i = 0; i < runs; ++i) {
            double stallMs = 0;
            const double s = stopOnce(stop.scan, stop.ready(), completed, stallMs);
            if (s >= 0) {
                seconds.push_back(s);
                stallsMs.push_back(stallMs);
            }
            spinFor(200);
        }
        std::printf("stop %s %.3f\n", stop.name, median(seconds));
        std::printf("stopstall %s %.0f\n", stop.name, median(stallsMs));
        std::fflush(stdout);
    }

    std::vector<double> stalls;
    for (int i = 0; i < runs && (only.isEmpty() || only == QLatin1String("stall")); ++i) {
        stalls.push_back(stallOnce(Scan { {}, tree }, completed));
        spinFor(200);
    }
    if (!stalls.empty())
        std::printf("stall %.0f\n", median(stalls));
    setKeepAwakeOverride(nullptr);
    return 0;
}

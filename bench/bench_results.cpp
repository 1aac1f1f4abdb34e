// The results model on many groups, as the results window meets them: group rows appended in chunks of
// 100 (the window's loader), sorted by every key, searched by name and filtered by category; and as many
// file rows filtered by the show filter. Each figure is the median of R runs, in milliseconds. The floor
// of the same run is a single-threaded std::copy_if over the same rows with the same test: what any
// filter that copies the kept rows must pay.
//
//   bench_results [--groups N] [--runs R]

#include "TImageModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double millis(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

QList<GroupItem> makeGroups(int count)
{
    std::mt19937 random(42);
    const int types[] = { 1, 2, 3, 5, 6, 7 };
    QList<GroupItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        GroupItem item;
        item.key = QString::number(i, 16).toUpper().rightJustified(32, QLatin1Char('0'));
        item.path = QStringLiteral("/home/user/Pictures/%1/photo_%2.jpg").arg(i % 97).arg(i);
        item.name = QStringLiteral("photo_%1.jpg").arg(i);
        item.files = { item.path, QStringLiteral("/backup") + item.path };
        item.fileCount = 2 + int(random() % 5);
        item.selectedCount = int(random() % item.fileCount);
        item.size = qint64(random() % 50000000);
        item.type = types[random() % 6];
        rows.append(item);
    }
    return rows;
}

QList<ImageItem> makeFiles(int count)
{
    std::mt19937 random(7);
    QList<ImageItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ImageItem item;
        item.groupKey = QString::number(i / 4, 16);
        item.path = QStringLiteral("/home/user/Pictures/%1/photo_%2.jpg").arg(i % 97).arg(i);
        item.fileName = QStringLiteral("photo_%1.jpg").arg(i);
        item.isSimilar = random() % 3 == 0;
        item.similarity = item.isSimilar ? 55 + int(random() % 46) : 100;
        item.selected = random() % 2 == 0;
        item.type = 1;
        rows.append(item);
    }
    return rows;
}

template <typename T, typename Keep> double floorOf(const QList<T> &rows, Keep keep)
{
    return millis([&] {
        QList<T> kept;
        std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(kept), keep);
    });
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int groups = 100000;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--groups") == 0)
            groups = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--runs") == 0)
            runs = std::max(1, atoi(argv[i + 1]));
    }
    std::printf("groups %d, runs %d, pool threads %d\n", groups, runs, QThreadPool::globalInstance()->maxThreadCount());

    const QList<GroupItem> rows = makeGroups(groups);
    const QList<ImageItem> files = makeFiles(groups);
    std::vector<double> append, sortBy[5], byName, byNameFloor, byType, byTypeFloor, byShow, byShowFloor;
    for (int run = 0; run < runs; ++run) {
        TImageModel model(TImageModel::ListView, 50);
        append.push_back(millis([&] {
            for (int start = 0; start < rows.size(); start += 100)
                model.appendGroups(rows.mid(start, 100));
        }));
        for (int role = 0; role < 5; ++role) {
            model.sortGroups(TImageModel::SortByName, false);
            sortBy[role].push_back(millis([&] { model.sortGroups(TImageModel::SortRole(role), true); }));
        }
        const QString text = QStringLiteral("7_");
        byName.push_back(millis([&] { model.filterByName(text); }));
        byNameFloor.push_back(
            floorOf(rows, [&](const GroupItem &g) { return g.name.contains(text, Qt::CaseInsensitive); }));
        byType.push_back(millis([&] { model.filterByType(1); }));
        byTypeFloor.push_back(floorOf(rows, [](const GroupItem &g) { return g.type == 1; }));

        TImageModel images(TImageModel::IconView, 300);
        images.setImages(files);
        byShow.push_back(millis([&] { images.filterByShow(2, 90); }));
        byShowFloor.push_back(floorOf(files, [](const ImageItem &f) { return f.similarity >= 90; }));
    }

    std::printf("append in chunks of 100   %8.1f ms\n", median(append));
    const char *names[] = { "name", "size", "count", "type", "selected" };
    for (int role = 0; role < 5; ++role)
        std::printf("sort by %-17s %8.1f ms\n", names[role], median(sortBy[role]));
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("search by name            %8.1f ms   floor %6.1f ms   ratio %.2f\n", median(byName),
        median(byNameFloor), ratio(median(byName), median(byNameFloor)));
    std::printf("filter by category        %8.1f ms   floor %6.1f ms   ratio %.2f\n", median(byType),
        median(byTypeFloor), ratio(median(byType), median(byTypeFloor)));
    std::printf("show filter (file rows)   %8.1f ms   floor %6.1f ms   ratio %.2f\n", median(byShow),
        median(byShowFloor), ratio(median(byShow), median(byShowFloor)));
    return 0;
}

#pragma once

// Small file helpers for the foundation library's tests, and the collector of a library operation's
// progress and completion, which may arrive on a worker thread.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace KvTest
{
// The library's path form: the file name's bytes as the OS sees them.
inline std::string nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates missing parent folders; false when the file cannot be written whole.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

template <typename Error> struct Outcome {
    std::promise<std::shared_ptr<const Error>> done;
    std::mutex lock;
    QList<float> progress;
    int completions = 0;

    std::function<void(float)> onProgress()
    {
        return [this](float percent) {
            std::lock_guard<std::mutex> guard(lock);
            progress << percent;
        };
    }
    std::function<void(std::shared_ptr<const Error>)> onCompletion()
    {
        return [this](std::shared_ptr<const Error> error) {
            ++completions;
            done.set_value(error);
        };
    }
    // The record the completion got; null when it was not called within two minutes.
    std::shared_ptr<const Error> outcome()
    {
        auto future = done.get_future();
        return future.wait_for(std::chrono::minutes(2)) == std::future_status::ready ? future.get() : nullptr;
    }
};
} // namespace KvTest

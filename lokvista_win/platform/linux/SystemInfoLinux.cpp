#include "ISystemInfo.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <atomic>

namespace
{
QList<QByteArray> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Machines with hundreds of processors write a few hundred kB of cpuinfo; the first block is enough.
    return file.read(1024 * 1024).split('\n');
}

// "key<tabs>: value" lines; the key keeps inner blanks ("model name", "cpu family").
bool splitField(const QByteArray &line, QByteArray *key, QByteArray *value)
{
    const int colon = line.indexOf(':');
    if (colon < 0)
        return false;
    *key = line.left(colon).trimmed();
    *value = line.mid(colon + 1).trimmed();
    return true;
}

// The processor type the program reports for the architecture it was built for, as the Windows
// system information names it for a process of that architecture.
int processorType(const QString &architecture)
{
    if (architecture == QLatin1String("x86_64"))
        return 8664;
    if (architecture == QLatin1String("i386"))
        return 586;
    return 0;
}

class SystemInfoLinux final : public ISystemInfo
{
public:
    SystemInfoLinux(const QString &root, const QString &architecture)
        : m_root(root)
        , m_architecture(architecture)
    {
    }

    ProcessorMemoryInfo read() const override
    {
        ProcessorMemoryInfo info;
        info.cpuType = processorType(m_architecture);
        readProcessors(info);
        readMemory(info);
        return info;
    }

private:
    void readProcessors(ProcessorMemoryInfo &info) const
    {
        // Fields of the first processor, and of the header some kernels write before it.
        QHash<QByteArray, QByteArray> first;
        QByteArray key;
        QByteArray value;
        for (const QByteArray &line : readLines(m_root + QStringLiteral("/proc/cpuinfo"))) {
            if (!splitField(line, &key, &value))
                continue;
            if (key == "processor")
                ++info.cpuCount;
            else if (info.cpuCount <= 1 && !first.contains(key))
                first.insert(key, value);
        }
        info.cpuName = QString::fromUtf8(first.value("model name"));
        // Family, model and stepping are x86 fields; other processors describe themselves otherwise.
        if (info.cpuType == 0)
            return;
        bool familyOk = false;
        bool modelOk = false;
        bool steppingOk = false;
        const int family = first.value("cpu family").toInt(&familyOk);
        const int model = first.value("model").toInt(&modelOk);
        const int stepping = first.value("stepping").toInt(&steppingOk);
        if (familyOk)
            info.cpuLevel = family;
        if (modelOk && steppingOk && model >= 0 && model < 256 && stepping >= 0 && stepping < 256)
            info.cpuRevision = (model << 8) | stepping;
    }

    void readMemory(ProcessorMemoryInfo &info) const
    {
        qint64 totalKB = -1;
        qint64 availableKB = -1;
        QByteArray key;
        QByteArray value;
        for (const QByteArray &line : readLines(m_root + QStringLiteral("/proc/meminfo"))) {
            if (!splitField(line, &key, &value))
                continue;
            // The kernel writes "16318480 kB".
            bool ok = false;
            const qint64 kb = value.split(' ').value(0).toLongLong(&ok);
            if (!ok || kb < 0)
                continue;
            if (key == "MemTotal")
                totalKB = kb;
            else if (key == "MemAvailable")
                availableKB = kb;
        }
        if (totalKB > 0)
            info.totalMB = totalKB >> 10;
        if (availableKB >= 0)
            info.availableMB = availableKB >> 10;
        if (totalKB > 0 && availableKB >= 0 && availableKB <= totalKB)
            info.memoryLoad = int(((totalKB - availableKB) * 100 + totalKB / 2) / totalKB);
    }

    QString m_root;
    QString m_architecture;
};

std::atomic<ISystemInfo *> overrideInfo { nullptr };
} // namespace

ISystemInfo &systemInfo()
{
    if (ISystemInfo *fake = overrideInfo.load())
        return *fake;
    static SystemInfoLinux real { QString(), QSysInfo::buildCpuArchitecture() };
    return real;
}

void setSystemInfoOverride(ISystemInfo *fake)
{
    overrideInfo.store(fake);
}

std::unique_ptr<ISystemInfo> makeLinuxSystemInfo(const QString &root, const QString &cpuArchitecture)
{
    return std::make_unique<SystemInfoLinux>(root, cpuArchitecture);
}

#pragma once

#include <QString>
#include <QSysInfo>

#include <memory>

// Processor and memory figures for the start-up log. A figure the machine does not give stays 0 (a text
// stays empty); nothing is guessed.
struct ProcessorMemoryInfo {
    QString cpuName; // "model name" of the first processor
    int cpuCount = 0; // logical processors
    int cpuType = 0; // 8664 on x86-64, 586 on 32-bit x86
    int cpuLevel = 0; // x86 family
    int cpuRevision = 0; // x86 (model << 8) | stepping
    int memoryLoad = 0; // percent of physical memory in use
    qint64 totalMB = 0;
    qint64 availableMB = 0;
};

class ISystemInfo
{
public:
    virtual ~ISystemInfo() = default;
    // Reads small files only: no child process, safe on the GUI thread.
    virtual ProcessorMemoryInfo read() const = 0;
};

ISystemInfo &systemInfo();
// nullptr restores the real one; the caller keeps ownership.
void setSystemInfoOverride(ISystemInfo *fake);
// The Linux reader over another file system root ("/proc/cpuinfo" and "/proc/meminfo" are looked up
// below it) and for another processor architecture (as QSysInfo::buildCpuArchitecture names it).
std::unique_ptr<ISystemInfo> makeLinuxSystemInfo(
    const QString &root, const QString &cpuArchitecture = QSysInfo::buildCpuArchitecture());

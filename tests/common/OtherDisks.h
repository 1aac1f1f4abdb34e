#pragma once

#include "IDriveProbe.h"
#include "IVolumeList.h"

#include <QStringList>

#include <algorithm>

// The machine's other disks as a test describes them, in place of the volume list and the drive probe for as
// long as the object lives: the volume of every path is own; the fixed and the removable roots are folders of
// the test, each a disk of its own, the removable ones USB sticks, listed before the fixed ones.
class OtherDisks final : public IVolumeList, public IDriveProbe
{
public:
    OtherDisks(const QString &own, const QStringList &fixed, const QStringList &removable = {})
        : m_own(own)
        , m_roots(QStringList { own } + removable + fixed)
        , m_removable(removable)
    {
        setVolumeListOverride(this);
        setDriveProbeOverride(this);
    }
    ~OtherDisks() override
    {
        setVolumeListOverride(nullptr);
        setDriveProbeOverride(nullptr);
    }
    OtherDisks(const OtherDisks &) = delete;
    OtherDisks &operator=(const OtherDisks &) = delete;

    QString volumeRootOf(const QString &) const override { return m_own; }
    QStringList fixedVolumeRoots() const override { return m_roots; }
    int driveTypeOf(const QString &path) const override { return isRemovable(path) ? OtherBus : SolidState; }
    bool isRemovable(const QString &path) const override
    {
        return std::any_of(m_removable.cbegin(), m_removable.cend(),
            [&path](const QString &root) { return path == root || path.startsWith(root + QLatin1Char('/')); });
    }

private:
    QString m_own;
    QStringList m_roots;
    QStringList m_removable;
};

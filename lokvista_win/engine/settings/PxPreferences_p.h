#pragma once

#include <QString>

// What the preferences' loading and saving share.
namespace PxPreferencesFile
{
// The top-level group of the priority folders.
inline const QString mapGroup = QStringLiteral("map");
// No preferences file comes near this, whatever the lists hold.
constexpr qint64 maxSettingsBytes = 64LL * 1024 * 1024;
} // namespace PxPreferencesFile

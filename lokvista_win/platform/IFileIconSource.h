#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// The icon the desktop shows for a file or folder, as a picture any thread may ask for. Pictures are
// QImage, never QPixmap: a pixmap may only be made on the GUI thread.
class IFileIconSource
{
public:
    // Which picture a path gets when the icon theme has none for it.
    enum Kind { Folder, Image, Document, Audio, Video, Other };
    static constexpr int iconSide = 256;

    virtual ~IFileIconSource() = default;
    // A picture fitted into iconSide x iconSide; null only when even the fallback of its kind is missing.
    // Never opens the file: the kind comes from the file system entry and the name.
    virtual QImage iconOf(const QString &path) const = 0;
};

// What the fallback pictures stand for: the kind of a path, by name and entry type only.
IFileIconSource::Kind fileIconKindOf(const QString &path);

// The Linux source. The theme's icons are drawn once, here, when this runs on the GUI thread of a
// QGuiApplication (QIcon may not run elsewhere); the table is read-only afterwards. An empty themeName
// means no theme, and every path gets the fallback of its kind. searchPaths empty keeps Qt's own.
std::unique_ptr<IFileIconSource> makeFileIconSource(
    const QHash<int, QImage> &fallbacks, const QString &themeName, const QStringList &searchPaths = QStringList());

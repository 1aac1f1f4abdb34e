#include "IFileIconSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QSet>
#include <QThread>

// Stands in for the shell's jumbo file icons. QMimeDatabase is thread-safe and, asked by extension only,
// never reads the file (a FIFO named "x.pdf" cannot block a pool thread). QIcon is GUI-thread only, so the
// theme's pictures are drawn into a table once, when the source is made; lookups only read that table.
namespace
{
QImage fitIcon(const QImage &image)
{
    const int side = IFileIconSource::iconSide;
    const QSize fitted = image.size().scaled(side, side, Qt::KeepAspectRatio);
    if (image.isNull() || fitted == image.size())
        return image;
    return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString genericIconNameOf(const QString &path)
{
    static const QMimeDatabase db;
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("folder");
    return db.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).genericIconName();
}

IFileIconSource::Kind kindOfIconName(const QString &name)
{
    if (name == QLatin1String("folder"))
        return IFileIconSource::Folder;
    if (name == QLatin1String("image-x-generic"))
        return IFileIconSource::Image;
    if (name == QLatin1String("audio-x-generic"))
        return IFileIconSource::Audio;
    if (name == QLatin1String("video-x-generic"))
        return IFileIconSource::Video;
    if (name.startsWith(QLatin1String("x-office-")) || name.startsWith(QLatin1String("text-")))
        return IFileIconSource::Document;
    return IFileIconSource::Other;
}

// Puts a theme in force for the time it takes to draw the table, then restores what was there, since
// the theme is a process-wide setting of Qt.
class ThemeScope
{
public:
    ThemeScope(const QString &name, const QStringList &searchPaths)
        : oldName(QIcon::themeName())
        , oldPaths(QIcon::themeSearchPaths())
        , changePaths(!searchPaths.isEmpty())
    {
        if (changePaths)
            QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(name);
    }
    ~ThemeScope()
    {
        QIcon::setThemeName(oldName);
        if (changePaths)
            QIcon::setThemeSearchPaths(oldPaths);
    }
    ThemeScope(const ThemeScope &) = delete;
    ThemeScope &operator=(const ThemeScope &) = delete;

private:
    QString oldName;
    QStringList oldPaths;
    bool changePaths;
};

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return qobject_cast<const QGuiApplication *>(app) && QThread::currentThread() == app->thread();
}

class FileIconSourceLinux final : public IFileIconSource
{
public:
    FileIconSourceLinux(const QHash<int, QImage> &fallbacks, const QString &themeName, const QStringList &searchPaths)
    {
        for (auto it = fallbacks.cbegin(); it != fallbacks.cend(); ++it)
            fallback.insert(it.key(), fitIcon(it.value()));
        if (themeName.isEmpty() || !onGuiThread())
            return;
        // Every generic icon name the MIME database knows: a few dozen pictures in all.
        QSet<QString> names { QStringLiteral("folder") };
        const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
        for (const QMimeType &type : types)
            names.insert(type.genericIconName());
        const ThemeScope scope(themeName, searchPaths);
        for (const QString &name : std::as_const(names)) {
            if (!QIcon::hasThemeIcon(name))
                continue;
            const QIcon icon = QIcon::fromTheme(name);
            const QImage image = icon.pixmap(QSize(iconSide, iconSide), 1.0).toImage();
            if (!image.isNull())
                themed.insert(name, fitIcon(image));
        }
    }

    QImage iconOf(const QString &path) const override
    {
        const QString name = genericIconNameOf(path);
        const auto it = themed.constFind(name);
        if (it != themed.constEnd())
            return *it;
        return fallback.value(kindOfIconName(name));
    }

private:
    QHash<QString, QImage> themed;
    QHash<int, QImage> fallback;
};
} // namespace

IFileIconSource::Kind fileIconKindOf(const QString &path)
{
    return kindOfIconName(genericIconNameOf(path));
}

std::unique_ptr<IFileIconSource> makeFileIconSource(
    const QHash<int, QImage> &fallbacks, const QString &themeName, const QStringList &searchPaths)
{
    return std::make_unique<FileIconSourceLinux>(fallbacks, themeName, searchPaths);
}

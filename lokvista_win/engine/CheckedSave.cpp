#include "CheckedSave.h"

#include <QSaveFile>

bool commitChecked(QSaveFile &file, QString *error)
{
    const bool written = file.isOpen() && file.flush() && file.error() == QFileDevice::NoError;
    if (written && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return commitChecked(file, error);
}

#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Ends a QSaveFile write so that a failure never reads as success. commit() flushes the last buffered
// bytes itself and renames the temporary file over the target even when that flush fails (a full disk or
// a file-size limit), so a file smaller than the write buffer would become empty. The flush and the
// device's error are checked first; on any error the temporary file is dropped and the target stays byte
// for byte. *error gets the device's text.
bool commitChecked(QSaveFile &file, QString *error = nullptr);

// The whole of bytes to path through a QSaveFile, ended as above.
bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *error = nullptr);

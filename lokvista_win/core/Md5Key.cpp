/*
 * Equal texts give equal 32-digit keys, whatever their length.
 */
#include "Md5Key.h"

#include <QCryptographicHash>

QString md5HexUpper(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

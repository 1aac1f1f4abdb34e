#pragma once

#include <QString>

// Upper-case hexadecimal MD5 of the UTF-8 text: group keys, name keys, folder signatures.
QString md5HexUpper(const QString &text);

#pragma once

#include <QString>

// Returns the upper-case hexadecimal MD5 of the UTF-8 text; any thread. For group keys, name keys, folder signatures.
QString md5HexUpper(const QString &text);

#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How a group's entry stands in a project's Item element. XML 1.0 holds every character a file name may have but
// the C0 controls other than tab, LF and CR, and U+FFFE and U+FFFF, not even as a character reference; and every
// reader turns a CR it reads raw, or a CR LF, into LF. An entry is written as the element's text with each CR as
// "&#13;", which any reader gives back as CR; an entry XML cannot hold goes into the Item's attribute
// bytesAttribute as its UTF-8 bytes, percent-encoded, with no text, which a reader that knows no such attribute
// takes for an entry no longer there. Pure functions, any thread.
namespace ProjectEntryText
{
inline constexpr char bytesAttribute[] = "percentEncodedPath";

// Whether the entry can stand as the Item's text: no character XML 1.0 refuses, and no lone surrogate (which no
// name read from the disk holds, but a decoder might make).
bool fitsText(QStringView entry);
// The entry's UTF-8 bytes, every byte but '/' and the unreserved ASCII marks as "%XX". A lone surrogate is written as
// the three bytes its value would take, which are no UTF-8 and which fromPercentEncoded refuses: such an entry never
// comes back as the name of another file.
QString percentEncoded(QStringView entry);
// The entry percentEncoded made, or none where the text is not of its making: a '%' without two hexadecimal digits,
// a character other than printable ASCII, bytes that are no UTF-8 or hold a NUL, or nothing at all.
std::optional<QString> fromPercentEncoded(QStringView encoded);
} // namespace ProjectEntryText

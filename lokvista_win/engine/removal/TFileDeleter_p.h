#pragma once

// What the deleter's two files share: a failure as it is carried until it becomes a DeleteResult, and the move
// into a target folder (TFileDeleter_move.cpp).
#include "FailureText.h"
#include "TFileDeleter.h"

#include <QString>
#include <QStringList>

class ItemPlace;
class RegularFile;
struct FileStatus;

namespace deleter
{
// Why an act failed, a plain value until it becomes a DeleteResult: the system's errno, or a refusal of the
// deleter's own with the values its sentence names.
struct Failure : Refusal {
    QString systemWords; // the system's own words where they say more than the errno's text (the trash's)
};

// Moves the checked item at place into targetFolder under its own name or the first free "name (n).ext" ("name (n)"
// for a folder), never replacing anything there, and only while its name still names checked. source: the
// checked file, from which a copy is made when the target lies on another volume; null for a folder, which is
// never copied. True also when the item was gone from its folder meanwhile.
bool moveChecked(const ItemPlace &place, const FileStatus &checked, const RegularFile *source,
    const QString &targetFolder, Failure *why);
} // namespace deleter

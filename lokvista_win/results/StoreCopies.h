#pragma once

#include "GroupRules.h"
#include "TFileData.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The results models read the store only here: whole tables copied under its read lock (cheap, the
// tables are implicitly shared), so rows, filters and pool tasks work on values that cannot change
// under them.
using StoreTables = GroupTables;

StoreTables copyStoreTables();
QHash<QString, QStringList> copyStoreSelection();

// The file groups with every folder group entered as its folder paths; a folder group replaces a file
// group of the same key.
QHash<QString, QStringList> mergedGroups(const StoreTables &tables);

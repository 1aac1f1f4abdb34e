#pragma once

// Renames an entry of one open folder to a name in another (or the same) without ever replacing what holds that
// name: the one rule by which the move to a folder and the trash put an item where another may stand.
// RENAME_NOREPLACE does it where the volume has it. Where it has not, a look at the name followed by a plain
// rename could replace whatever took the name in between, so what is done instead is the caller's to say:
enum class RenameFallback {
    Refuse, // nothing: noSafeRename
    // A hard link, which fails on a taken name, then the old name's unlink: a file's own way. noSafeRename where
    // the volume takes no hard link.
    HardLink,
    // The caller reserved the name where no one else writes (the trash's info file in the user's own folder): a
    // look, and a plain rename where nothing holds it. Only an orphan left under the name makes it EEXIST.
    ReservedName,
};

// What renameNoReplace answers where the volume offers no rename that could not replace.
constexpr int noSafeRename = -1;

// 0, an errno (EEXIST where the name is taken, a folder's too), or noSafeRename. EINVAL from renameat2 is read as
// the volume lacking the flag: the kernel gives the same for a folder moved into itself, so a caller that could
// move one there rules that out first, by identity (the move's target check). Any thread.
int renameNoReplace(int fromFolder, const char *from, int toFolder, const char *to, RenameFallback fallback);

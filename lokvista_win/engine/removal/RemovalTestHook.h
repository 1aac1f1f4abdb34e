#pragma once

#include <QString>

// A test's hook into a running removal, called on the removal's thread; set it before the removal starts, not
// thread-safe to change while one runs.
//
// It lets a test change the tree while a removal runs: called with the item's path before its folder is opened and
// between its check and the act, never for a kept copy. Only sources built with LV_TEST_HOOKS call it; a build for
// users never does, whatever is set here.
namespace removalTest
{
enum Step { BeforeFolderOpen, BeforeAct };
inline void (*hook)(Step step, const QString &path) = nullptr;
} // namespace removalTest

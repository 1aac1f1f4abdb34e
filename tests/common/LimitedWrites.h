#pragma once

#include "TestChild.h"

#include <csignal>

#include <sys/resource.h>

// A full disk as a writer meets it, without mounting anything: the test program runs the current test
// function (and data row) again in a child process whose files cannot grow past a few bytes. SIGXFSZ is
// ignored there, so a write past the limit fails with EFBIG as it would with ENOSPC instead of killing
// the child. The function tells its two roles apart with inLimitedChild().
namespace limitedwrites
{
inline const char *childVariable()
{
    return "LV_LIMITED_WRITES_CHILD";
}

inline bool inLimitedChild()
{
    return testchild::inChild(childVariable());
}

using ChildRun = testchild::ChildRun;

inline ChildRun runInLimitedChild(qint64 maxFileBytes, const QProcessEnvironment &extra = QProcessEnvironment())
{
    const rlim_t limit = rlim_t(maxFileBytes);
    return testchild::run(childVariable(), extra, [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit bound {
        };
        ::getrlimit(RLIMIT_FSIZE, &bound);
        bound.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &bound);
    });
}
} // namespace limitedwrites

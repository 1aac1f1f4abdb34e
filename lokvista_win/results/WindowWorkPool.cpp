#include "WindowWorkPool.h"

#include <QThreadPool>

QThreadPool *windowWorkPool()
{
    // Never destroyed: pool tasks may still hand back while static objects go away at exit.
    static QThreadPool *const pool = new QThreadPool;
    return pool;
}

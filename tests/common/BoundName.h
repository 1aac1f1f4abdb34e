#pragma once

#include "Fd.h"
#include "MachineLock.h"

#include <QByteArray>

#include <sys/socket.h>

// A stream socket of this process bound to an abstract name and nothing more (closed when the name is taken), as
// anyone's socket can hold a lock's name, and as a holder does for a moment between its bind and its listen.
inline Fd bindAbstractName(const QByteArray &name)
{
    sockaddr_un address {};
    const socklen_t length = MachineLock::abstractAddress(name, address);
    Fd bound(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (length == 0 || ::bind(bound.get(), reinterpret_cast<const sockaddr *>(&address), length) != 0)
        bound.reset();
    return bound;
}

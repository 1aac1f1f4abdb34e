#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// A named block of memory shared between processes of the same user, with one lock that every user of
// the name shares. Each object has a read/write position of its own; Read and Write take no lock, so a
// user takes the lock around each exchange (Lock, Seek, Read or Write, Unlock). A new block is zeros.
// Bytes read from a block come from any process of the user: callers check them before trusting them.
class KVFOUNDATION_EXPORT IKvShareMemory
{
public:
    // Null when the block cannot be had: size 0, a block of that name that is not ours, or one smaller
    // than size.
    static std::shared_ptr<IKvShareMemory> MallocShareMemory(const std::string &name, unsigned int size);

    virtual std::string Name() const = 0;
    virtual unsigned int Size() const = 0;
    // Waits without limit; 0 once taken. The lock is not re-entrant.
    virtual unsigned int Lock() = 0;
    // Non-zero when given back; 0 when it was not taken (the lock counts to one at most).
    virtual int Unlock() = 0;
    // False only when someone holds the lock.
    virtual bool TryLock() = 0;
    // Both move at most to the end of the block and return the bytes moved.
    virtual unsigned int Write(const void *data, unsigned int count) = 0;
    virtual unsigned int Read(void *buffer, unsigned int count) = 0;
    virtual unsigned int Position() const = 0;
    // Stops at the end of the block.
    virtual void Seek(unsigned int offset) = 0;

protected:
    ~IKvShareMemory() = default;
};
} // namespace Mirtavel

#pragma once

#include <Mirtavel/IKvShareMemory.h>

#include <atomic>
#include <semaphore.h>
#include <string>
#include <sys/types.h>

namespace Mirtavel
{
// The shared block as POSIX shared memory. A name becomes three objects in /dev/shm, private to the user
// (mode 0600, owner and size checked before mapping): the block "<name>.<uid>", the lock
// "<name>Semaphore.<uid>" (a process-shared semaphore in a block of its own) and the users' register
// "<name>.<uid>.lock". Windows names are per login session and end with their last user; POSIX objects
// are machine-wide and outlive their processes, so every live user holds a shared flock on the register:
// the first user of a name removes what dead users left behind (a lock held for ever, old bytes), the
// last one removes all three, each only while it holds the register exclusively.
// Any process of the user can still truncate either object or scribble over the lock: both are checked
// before every access, and a block found unusable is no longer touched by this object (logged once).
class KvShareMemoryLinux final : public IKvShareMemory
{
public:
    KvShareMemoryLinux(std::string name, unsigned int size);
    KvShareMemoryLinux(const KvShareMemoryLinux &) = delete;
    KvShareMemoryLinux &operator=(const KvShareMemoryLinux &) = delete;
    ~KvShareMemoryLinux();

    std::string Name() const override { return m_name; }
    unsigned int Size() const override { return m_size; }
    unsigned int Lock() override;
    int Unlock() override;
    bool TryLock() override;
    // Lock with a bound: false when the lock was not had within the time (a holder that died keeps it).
    bool LockWithin(unsigned int milliseconds);
    unsigned int Write(const void *data, unsigned int count) override;
    unsigned int Read(void *buffer, unsigned int count) override;
    unsigned int Position() const override { return m_position; }
    void Seek(unsigned int offset) override;

    // False once the block or its lock has been found shrunk or its lock's bytes are not a lock's.
    bool Usable();

private:
    bool open(unsigned int size);
    // Opens the users' register and holds it shared; *first when nobody else holds it.
    bool registerUser(bool *first);
    bool mapBlock(unsigned int size, bool first);
    bool mapSemaphore(unsigned int size, bool first);
    // Logs the failure, removes what a first user made and lets the register go; false.
    bool failOpen(const char *format, int error, bool first);
    void close();

    unsigned char *m_view = nullptr;
    sem_t *m_semaphore = nullptr; // in the mapped lock block
    // Kept open to check the objects' sizes before each access: a page past a shrunk object kills.
    int m_blockFd = -1;
    int m_lockFd = -1;
    std::atomic_bool m_unusable { false };
    unsigned int m_size = 0; // 0 unless everything was made
    std::string m_name; // as the caller gave it
    unsigned int m_position = 0;
    // The users' register, and the process that registered: a forked child shares the parent's
    // registration and must never take it for its own.
    int m_register = -1;
    pid_t m_registeredBy = 0;
    std::string m_blockName;
    std::string m_lockName;
};
} // namespace Mirtavel

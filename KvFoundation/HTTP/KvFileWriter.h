#pragma once

#include "KvBodyDecoder.h"
#include "WholeFile.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Mirtavel
{
// Writes a download's bytes into a temporary file beside its target on a thread of its own, so the thread
// that runs the download's event loop (the GUI thread, most often) never waits on the disk. Bytes are written
// in the order pushed, every write and the flush to the disk checked; the first failure drops what is queued.
// Only a finished writer without a failure puts the file at the target (flushed, then renamed over it); a
// stopped or failed one removes its temporary, so the target keeps whatever it held. The thread holds the
// writer until it is done with the file, so the owner may let go of it at any time without waiting.
class KvFileWriter : public std::enable_shared_from_this<KvFileWriter>
{
public:
    // How much of a volume a download leaves free: below it, a body without a declared length stops.
    static constexpr qint64 reserveBytes = 64 * 1024 * 1024;
    // How often (in bytes written) such a body reads the free space again.
    static constexpr qint64 spaceCheckStep = 4 * 1024 * 1024;

    // What made an encoded body unfit, beside the disk's failures.
    enum class BodyFault { None, CutShort, Damaged };

    // The word in every temporary's name that tells it from a user's file.
    static constexpr char temporaryMark[] = "kvdownload";

    // Prepares a download into path. Anything but a regular file at path (a link planted there, a FIFO, a
    // folder, a device) is refused, and so is a read-only file (wholefile::readOnlyTarget); a regular file stays
    // until the rename. The temporary is made by the rule every writer of a whole file keeps (WholeFile.h):
    // ".<name>.kvdownload-XXXXXX" in the same folder, locked until it is renamed or removed, what a download
    // that never ended left there removed first. Null with *error set (an errno, or readOnlyTarget).
    static std::shared_ptr<KvFileWriter> Open(const std::string &path, int *error);
    explicit KvFileWriter(wholefile::Temporary temporary);
    KvFileWriter(const KvFileWriter &) = delete;
    KvFileWriter &operator=(const KvFileWriter &) = delete;

    // The bytes a download may still use on the target's volume: its free space (f_bavail) less
    // reserveBytes, at least 0; -1 when the volume cannot be asked.
    qint64 UsableBytes() const;
    // "Not enough disk space: N needed, M free", the words of every download that stops for its volume.
    static std::string NoSpaceText(qint64 needed, qint64 free);

    // Starts the thread. It first waits for previous (an earlier writer of the same target) to end, then
    // writes what is pushed. notify is called on the writer's thread when room was wanted and the queue fell
    // below its low mark, when a write fails, and once when the writer has ended. False when no thread could
    // be made (the writer then has ended, failed).
    bool Start(std::shared_ptr<KvFileWriter> previous, std::function<void()> notify);

    void Push(QByteArray bytes);
    // True when the queue is at its high mark: the caller should wait for notify before pushing more.
    bool WantsRoom();
    // From now on free space is read every spaceCheckStep bytes, and writing fails when the usable space is
    // gone: for a body whose length nobody declared.
    void WatchSpace() { m_watchSpace = true; }
    // The bytes pushed from now on are encoded: what is written is what the decoder makes of them, and a
    // stream that has not ended when the writer finishes is a body cut short. Before the first push.
    void Decode(std::unique_ptr<KvBodyDecoder> decoder);
    // The rest is written, the file flushed, renamed over the target and closed.
    void Finish();
    // What is queued is dropped, then the temporary closed and removed.
    void Stop();

    bool Ended() const;
    // The text of the first failure, "" while none.
    std::string Failure() const;
    // Whether that failure is a volume without room (ENOSPC, or the free space ran below the reserve).
    bool FailedForSpace() const;
    // Whether that failure is the encoded body's, not the disk's.
    BodyFault Fault() const;

private:
    void Run(std::shared_ptr<KvFileWriter> previous);
    void WaitEnded();
    // Writes until the queue is finished, stopped or a write fails; the errno of the failure, or 0.
    int WriteQueue(int fd, bool *finished);
    int WriteBody(KvBodyDecoder *decoder, int fd, const QByteArray &bytes, qint64 *written);
    // Sets the failure to the body's; EPROTO.
    int FailForBody(BodyFault fault, std::string text);
    // The usable space is read again when due; non-zero (ENOSPC) when it is gone, with the failure set.
    int CheckSpace(int fd, qint64 written);

    // Its writer's thread's alone once started; a writer never started discards it when it goes.
    wholefile::Temporary m_temporary;
    qint64 m_nextSpaceCheck = spaceCheckStep; // the writer's thread only
    std::function<void()> m_notify;
    std::atomic_bool m_watchSpace { false };
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_roomWanted = false;
    bool m_finishing = false;
    bool m_stopped = false;
    bool m_ended = false;
    std::string m_failure;
    bool m_noSpace = false;
    BodyFault m_bodyFault = BodyFault::None;
    std::unique_ptr<KvBodyDecoder> m_decoder;
};
} // namespace Mirtavel

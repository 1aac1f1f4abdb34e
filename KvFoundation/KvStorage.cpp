#include "KvStorage.h"

#include <Mirtavel/IKvLogConfig.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    constexpr char readTitle[] = "Read data error";
    constexpr char writeTitle[] = "Write data error";
    constexpr char seekTitle[] = "Seek file error";
    constexpr char truncateTitle[] = "Truncated file error";

    int openFor(const std::string &path, IKvStorage::StorageMode mode)
    {
        if (path.empty())
            return -1;
        switch (mode) {
        case IKvStorage::StorageRead:
            return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        case IKvStorage::StorageWrite:
            return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        case IKvStorage::StorageReadWrite:
            return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        }
        return -1;
    }

    bool failed(const std::shared_ptr<const IKvError> &check)
    {
        return !check->Succeed();
    }
} // namespace

// A failure of the system, in a record of the operation that met it.
#define KV_SYSTEM_FAILURE(title, error) KV_ERROR(-1, (title), "%s", std::strerror(error))

std::shared_ptr<IKvStorage> IKvStorage::MallocStorage(const std::string &path, StorageMode mode)
{
    return std::make_shared<KvStorage>(path, mode);
}

std::shared_ptr<IKvData> IKvStorage::ReadData(
    uint64_t offset, unsigned int size, std::shared_ptr<const IKvError> *error)
{
    Seek(offset);
    return ReadData(size, error);
}

std::shared_ptr<IKvData> IKvStorage::ReadDataToEnd(uint64_t offset, std::shared_ptr<const IKvError> *error)
{
    Seek(offset);
    return ReadDataToEnd(error);
}

KvStorage::KvStorage(const std::string &path, StorageMode mode)
    : m_file(openFor(path, mode))
    , m_mode(mode)
    , m_path(path)
{
}

std::shared_ptr<const IKvError> KvStorage::checkValidWithErrorTtitle(const char *title) const
{
    if (!IsValid())
        return KV_ERROR(1001, title, "%s", "This Storage Object is Invalid");
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvStorage::checkCanReadData() const
{
    if (auto check = checkValidWithErrorTtitle(readTitle); failed(check))
        return check;
    if (m_mode == StorageWrite)
        return KV_ERROR(1002, readTitle, "%s", "Current Mode can't read");
    // A read never leaves an end-of-file state behind (a short read clears it), so the end of the file
    // is no refusal here: a read there gives an empty buffer.
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvStorage::checkCanWriteData() const
{
    if (auto check = checkValidWithErrorTtitle(writeTitle); failed(check))
        return check;
    if (m_mode == StorageRead)
        return KV_ERROR(1003, writeTitle, "%s", "Current Mode is can not write");
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvStorage::checkCanTruncated() const
{
    if (auto check = checkValidWithErrorTtitle(truncateTitle); failed(check))
        return check;
    if (m_mode != StorageReadWrite)
        return KV_ERROR(1010, truncateTitle, "%s", "Current Mode is can't truncated");
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvStorage::checkCanSeek() const
{
    if (auto check = checkValidWithErrorTtitle(seekTitle); failed(check))
        return check;
    if (m_mode == StorageWrite)
        return KV_ERROR(1012, seekTitle, "%s", "Current Mode is can not Seek");
    return KV_SUCCEED();
}

std::shared_ptr<IKvData> KvStorage::ReadData(unsigned int size, std::shared_ptr<const IKvError> *error)
{
    if (auto check = checkCanReadData(); failed(check)) {
        if (error)
            *error = check;
        return nullptr;
    }
    auto data = IKvData::MallocData(size);
    if (size > 0 && !data->Bytes()) {
        // The buffer could not be had (logged by the buffer): nothing is read, and the caller learns why.
        if (error)
            *error = KV_SYSTEM_FAILURE(readTitle, ENOMEM);
        return nullptr;
    }
    size_t got = 0;
    unsigned char *bytes = data->Bytes();
    while (got < size) {
        const ssize_t count = ::pread(m_file.fd(), bytes + got, size - got, off_t(m_position + got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // An I/O error is no end of file: what came before it is not handed out as the whole.
            const int reason = errno;
            m_position += got;
            if (error)
                *error = KV_SYSTEM_FAILURE(readTitle, reason);
            return nullptr;
        }
        if (count == 0)
            break;
        got += size_t(count);
    }
    m_position += got;
    if (got < size) {
        IKvLogConfig::Info("Warring:KvStorage:ReadSize(%d) < size(%d)\n", int(got), int(size));
        data->Resize(unsigned(got));
    }
    return data;
}

std::shared_ptr<IKvData> KvStorage::ReadDataToEnd(std::shared_ptr<const IKvError> *error)
{
    const uint64_t size = FileSize();
    const uint64_t left = size > m_position ? size - m_position : 0;
    // A buffer's length is 32 bits: the rest of a larger file cannot be read whole, and a count cut to
    // 32 bits would hand out some other part of it as if it were all.
    if (left > IKvData::KvMaxDataSize) {
        if (auto check = checkCanReadData(); failed(check)) {
            if (error)
                *error = check;
            return nullptr;
        }
        if (error)
            *error = KV_ERROR(-1, readTitle, "The rest of the file (%llu bytes) does not fit in one buffer",
                static_cast<unsigned long long>(left));
        return nullptr;
    }
    return ReadData(unsigned(left), error);
}

std::shared_ptr<const IKvError> KvStorage::WriteData(const std::shared_ptr<const IKvData> &data)
{
    return WriteData(data.get());
}

std::shared_ptr<const IKvError> KvStorage::WriteData(const IKvData *data)
{
    if (!data)
        return KV_ERROR(1008, writeTitle, "%s", "Data empty");
    return WriteData(reinterpret_cast<const char *>(data->Bytes()), data->Length());
}

std::shared_ptr<const IKvError> KvStorage::WriteData(const char *bytes, unsigned int size)
{
    if (auto check = checkCanWriteData(); failed(check))
        return check;
    if (!bytes && size > 0)
        return KV_ERROR(1008, writeTitle, "%s", "Data empty");
    size_t written = 0;
    while (written < size) {
        const ssize_t count = ::pwrite(m_file.fd(), bytes + written, size - written, off_t(m_position + written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int reason = count < 0 ? errno : EIO;
            m_position += written;
            return KV_SYSTEM_FAILURE(writeTitle, reason);
        }
        written += size_t(count);
    }
    m_position += written;
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvStorage::Truncated(uint64_t size)
{
    if (auto check = checkCanTruncated(); failed(check))
        return check;
    // The open file itself, not whatever the path names by now.
    if (::ftruncate(m_file.fd(), off_t(size)) != 0)
        return KV_SYSTEM_FAILURE(truncateTitle, errno);
    Seek(0);
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvStorage::Seek(uint64_t position)
{
    if (auto check = checkCanSeek(); failed(check))
        return check;
    const uint64_t size = endOfFile();
    m_position = position < size ? position : size;
    return KV_SUCCEED();
}

void KvStorage::SeekToEnd()
{
    m_position = endOfFile();
}

uint64_t KvStorage::FileSize()
{
    const uint64_t size = endOfFile();
    // Measuring moves a stream to the end, and only a stream that can seek is moved back.
    if (failed(checkCanSeek()))
        m_position = size;
    return size;
}

uint64_t KvStorage::endOfFile() const
{
    struct stat st;
    if (!IsValid() || ::fstat(m_file.fd(), &st) != 0 || st.st_size < 0)
        return 0;
    return uint64_t(st.st_size);
}
} // namespace Mirtavel

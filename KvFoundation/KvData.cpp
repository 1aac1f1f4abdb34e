#include "KvData.h"

#include "LINUX/KvPosixFile.h"

#include <Mirtavel/IKvLogConfig.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirtavel
{
const unsigned int IKvData::KvMaxDataSize = 0xFFFFFFFF;

namespace
{
    // malloc(0) may give null; a zero-length buffer still has storage, so ask for at least one byte.
    unsigned char *allocate(unsigned int length)
    {
        return static_cast<unsigned char *>(std::calloc(length ? length : 1, 1));
    }

    std::shared_ptr<KvData> copyOf(const unsigned char *bytes, unsigned int length)
    {
        auto data = std::make_shared<KvData>();
        unsigned char *storage = allocate(length);
        if (!storage) {
            IKvLogConfig::Info("IKvData Fatal error2 malloc memory size %lu", static_cast<unsigned long>(length));
            return data;
        }
        if (bytes && length)
            std::memcpy(storage, bytes, length);
        data->Adopt(storage, length);
        return data;
    }
} // namespace

KvData::~KvData()
{
    std::free(m_bytes);
}

void KvData::Adopt(unsigned char *storage, unsigned int length)
{
    std::free(m_bytes);
    m_bytes = storage;
    m_length = storage ? length : 0;
}

std::shared_ptr<IKvData> IKvData::MallocData(unsigned int length)
{
    auto data = std::make_shared<KvData>();
    unsigned char *storage = allocate(length);
    if (!storage)
        IKvLogConfig::Info("IKvData Fatal error malloc memory size %lu", static_cast<unsigned long>(length));
    data->Adopt(storage, length);
    return data;
}

std::shared_ptr<IKvData> IKvData::MallocData(const unsigned char *bytes, unsigned int length)
{
    if (!bytes)
        IKvLogConfig::Info("IKvData construction function error input bytes is null");
    return copyOf(bytes, length);
}

std::shared_ptr<IKvData> IKvData::MallocDataFromUTF8String(const std::string &text)
{
    if (text.size() >= KvMaxDataSize)
        return std::make_shared<KvData>();
    return copyOf(reinterpret_cast<const unsigned char *>(text.data()), static_cast<unsigned int>(text.size()));
}

std::shared_ptr<IKvData> IKvData::MallocData(const std::string &path)
{
    auto data = std::make_shared<KvData>();
    KvPosixFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!file.valid() || ::fstat(file.fd(), &st) != 0 || S_ISDIR(st.st_mode))
        return data;
    if (static_cast<uint64_t>(st.st_size) >= 0xFFFFFFFFull) {
        IKvLogConfig::Fatal("The file(%s) is too big(than 4G)", path.c_str());
        return data;
    }
    const auto size = static_cast<unsigned int>(st.st_size);
    unsigned char *storage = allocate(size);
    if (!storage) {
        IKvLogConfig::Info("IKvData Fatal error2 malloc memory size %lu", static_cast<unsigned long>(size));
        return data;
    }
    data->Adopt(storage, size);
    // Only bytes really read are content: a short or failed read must not hand out zero bytes as data.
    size_t got = 0;
    const int error = KvReadFully(file.fd(), storage, size, &got);
    if (error != 0 || got != size) {
        if (error != 0)
            IKvLogConfig::Warning(
                "Failed to read file %s after %zu of %u bytes: %s", path.c_str(), got, size, std::strerror(error));
        else
            IKvLogConfig::Warning("File %s gave %zu of the %u bytes it announced", path.c_str(), got, size);
        data->Resize(static_cast<unsigned int>(got));
    }
    return data;
}

std::shared_ptr<IKvData> KvData::Copy() const
{
    unsigned char *storage = allocate(m_length);
    if (!storage) {
        IKvLogConfig::Info("Failed to malloc bytes %lu.", static_cast<unsigned long>(m_length));
        return nullptr;
    }
    auto data = std::make_shared<KvData>();
    if (m_length)
        std::memcpy(storage, m_bytes, m_length);
    data->Adopt(storage, m_length);
    return data;
}

void KvData::Resize(unsigned int length)
{
    if (!m_bytes)
        return;
    // Resize(0) keeps a zero-byte block, so the buffer can grow again.
    void *grown = std::realloc(m_bytes, length ? length : 1);
    if (!grown) {
        IKvLogConfig::Fatal("Fatal failed relloc bytes %u", length);
        std::free(m_bytes);
        m_bytes = nullptr;
        m_length = 0;
        return;
    }
    m_bytes = static_cast<unsigned char *>(grown);
    m_length = length;
}

void KvData::Append(const unsigned char *bytes, unsigned int length)
{
    if (!m_bytes || !bytes || length == 0 || length > KvMaxDataSize - m_length)
        return;
    // Appending a buffer to itself: its bytes move with the realloc, so remember where they were.
    const std::less_equal<const unsigned char *> notAfter;
    const bool inside = notAfter(m_bytes, bytes) && !notAfter(m_bytes + m_length, bytes);
    const size_t offset = inside ? static_cast<size_t>(bytes - m_bytes) : 0;
    void *grown = std::realloc(m_bytes, static_cast<size_t>(m_length) + length);
    if (!grown) {
        IKvLogConfig::Fatal("Failed to append data because failed to relloc buffer.");
        return;
    }
    m_bytes = static_cast<unsigned char *>(grown);
    std::memcpy(m_bytes + m_length, inside ? m_bytes + offset : bytes, length);
    m_length += length;
}

void KvData::Append(IKvData *other)
{
    if (other)
        Append(other->Bytes(), other->Length());
}

void KvData::Append(const std::shared_ptr<IKvData> &other)
{
    Append(other.get());
}

std::string KvData::ToString() const
{
    return m_bytes ? std::string(reinterpret_cast<const char *>(m_bytes), m_length) : std::string();
}

std::shared_ptr<const IKvError> KvData::SaveToFile(const std::string &path) const
{
    KvPosixFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid())
        return KV_ERROR(-1, "Error", "Failed to create file %s", path.c_str());
    int error = KvWriteFully(file.fd(), m_bytes, m_length);
    const int closeError = file.close();
    if (error == 0)
        error = closeError;
    if (error != 0)
        return KV_ERROR(-1, "Error", "Failed to write file %s: %s", path.c_str(), std::strerror(error));
    return KV_SUCCEED();
}

std::shared_ptr<IKvData> KvData::SubData(unsigned int offset, unsigned int length) const
{
    if (!m_bytes || offset >= m_length)
        return nullptr;
    const unsigned int count = std::min(length, m_length - offset);
    unsigned char *storage = allocate(count);
    if (!storage)
        return nullptr;
    auto data = std::make_shared<KvData>();
    std::memcpy(storage, m_bytes + offset, count);
    data->Adopt(storage, count);
    return data;
}

bool IKvData::Empty() const
{
    return Length() == 0;
}
std::shared_ptr<IKvData> IKvData::LeftData(unsigned int length) const
{
    return SubData(0, length);
}
std::shared_ptr<IKvData> IKvData::RightData(unsigned int offset) const
{
    return offset > Length() ? nullptr : SubData(offset, Length() - offset);
}
} // namespace Mirtavel

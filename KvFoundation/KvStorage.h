#pragma once

#include "LINUX/KvPosixFile.h"

#include <Mirtavel/IKvStorage.h>

namespace Mirtavel
{
// A file descriptor and a position of our own (pread/pwrite at it), so that every read and write reports
// what the system answered.
class KvStorage final : public IKvStorage
{
public:
    KvStorage(const std::string &path, StorageMode mode);

    bool IsValid() const override { return m_file.valid(); }
    std::shared_ptr<IKvData> ReadData(unsigned int size, std::shared_ptr<const IKvError> *error) override;
    std::shared_ptr<IKvData> ReadDataToEnd(std::shared_ptr<const IKvError> *error) override;
    std::shared_ptr<const IKvError> WriteData(const std::shared_ptr<const IKvData> &data) override;
    std::shared_ptr<const IKvError> WriteData(const IKvData *data) override;
    std::shared_ptr<const IKvError> WriteData(const char *bytes, unsigned int size) override;
    std::shared_ptr<const IKvError> Truncated(uint64_t size) override;
    std::shared_ptr<const IKvError> Seek(uint64_t position) override;
    void SeekToEnd() override;
    uint64_t FileSize() override;
    uint64_t Position() const override { return m_position; }

private:
    // The checks that refuse an operation; each is named in the records it makes.
    std::shared_ptr<const IKvError> checkValidWithErrorTtitle(const char *title) const;
    std::shared_ptr<const IKvError> checkCanReadData() const;
    std::shared_ptr<const IKvError> checkCanWriteData() const;
    std::shared_ptr<const IKvError> checkCanTruncated() const;
    std::shared_ptr<const IKvError> checkCanSeek() const;
    uint64_t endOfFile() const;

    KvPosixFile m_file;
    StorageMode m_mode;
    std::string m_path;
    uint64_t m_position = 0;
};
} // namespace Mirtavel

#pragma once

#include <Mirtavel/IKvData.h>
#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// One file opened in one of three modes, with one position shared by reading and writing. Every checked
// operation reports a refusal as a record with a code of its own: 1001 no file is open, 1002 the mode
// cannot read, 1003 it cannot write, 1008 no buffer to write, 1010 it cannot truncate, 1012 it cannot
// seek. A failed write, resize or read is a record with code -1, the operation's title and the system's
// text. One thread at a time.
class KVFOUNDATION_EXPORT IKvStorage
{
public:
    enum StorageMode : int32_t {
        StorageRead = 0, // an existing file only
        StorageWrite = 1, // created or emptied
        StorageReadWrite = 2, // created when missing
    };

    static std::shared_ptr<IKvStorage> MallocStorage(const std::string &path, StorageMode mode);

    virtual bool IsValid() const = 0;
    // Up to size bytes from the position; fewer at the end of the file (logged). Null with *error set
    // when refused or when the read fails.
    virtual std::shared_ptr<IKvData> ReadData(unsigned int size, std::shared_ptr<const IKvError> *error) = 0;
    // The rest of the file; refused when it exceeds a buffer's 32-bit length.
    virtual std::shared_ptr<IKvData> ReadDataToEnd(std::shared_ptr<const IKvError> *error) = 0;
    virtual std::shared_ptr<const IKvError> WriteData(const std::shared_ptr<const IKvData> &data) = 0;
    virtual std::shared_ptr<const IKvError> WriteData(const IKvData *data) = 0;
    virtual std::shared_ptr<const IKvError> WriteData(const char *bytes, unsigned int size) = 0;
    // Read-write objects only; the position goes to 0.
    virtual std::shared_ptr<const IKvError> Truncated(uint64_t size) = 0;
    // Stops at the end of the file.
    virtual std::shared_ptr<const IKvError> Seek(uint64_t position) = 0;
    virtual void SeekToEnd() = 0;
    // A write object's position moves to the end as a side effect.
    virtual uint64_t FileSize() = 0;
    virtual uint64_t Position() const = 0;

    // Seek to offset (its result dropped), then the read.
    std::shared_ptr<IKvData> ReadData(uint64_t offset, unsigned int size, std::shared_ptr<const IKvError> *error);
    std::shared_ptr<IKvData> ReadDataToEnd(uint64_t offset, std::shared_ptr<const IKvError> *error);

protected:
    ~IKvStorage() = default;
};
} // namespace Mirtavel

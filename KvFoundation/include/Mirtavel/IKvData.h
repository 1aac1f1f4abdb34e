#pragma once

#include <Mirtavel/IKvError.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// A byte buffer with a 32-bit length. A buffer may have no storage (a failed allocation or an unreadable
// file); it then has length 0 and ignores Resize and Append.
class KVFOUNDATION_EXPORT IKvData
{
public:
    static const unsigned int KvMaxDataSize;

    static std::shared_ptr<IKvData> MallocData(unsigned int length);
    static std::shared_ptr<IKvData> MallocData(const unsigned char *bytes, unsigned int length);
    static std::shared_ptr<IKvData> MallocData(const std::string &path);
    static std::shared_ptr<IKvData> MallocDataFromUTF8String(const std::string &text);

    virtual const unsigned char *Bytes() const = 0;
    virtual unsigned char *Bytes() = 0;
    virtual unsigned int Length() const = 0;
    virtual std::shared_ptr<IKvData> Copy() const = 0;
    virtual void Resize(unsigned int length) = 0;
    virtual void Append(const unsigned char *bytes, unsigned int length) = 0;
    virtual void Append(IKvData *other) = 0;
    virtual void Append(const std::shared_ptr<IKvData> &other) = 0;
    virtual std::string ToString() const = 0;
    virtual std::shared_ptr<const IKvError> SaveToFile(const std::string &path) const = 0;
    virtual std::shared_ptr<IKvData> SubData(unsigned int offset, unsigned int length) const = 0;

    bool Empty() const;
    std::shared_ptr<IKvData> LeftData(unsigned int length) const;
    std::shared_ptr<IKvData> RightData(unsigned int offset) const;

protected:
    ~IKvData() = default;
};
} // namespace Mirtavel

#pragma once

#include <Mirtavel/IKvData.h>

namespace Mirtavel
{
// malloc'ed storage; null storage means "no storage" (length 0, Resize and Append do nothing).
class KvData final : public IKvData
{
public:
    KvData() = default;
    KvData(const KvData &) = delete;
    KvData &operator=(const KvData &) = delete;
    ~KvData();

    // Takes ownership of storage from malloc.
    void Adopt(unsigned char *storage, unsigned int length);

    const unsigned char *Bytes() const override { return m_bytes; }
    unsigned char *Bytes() override { return m_bytes; }
    unsigned int Length() const override { return m_length; }
    std::shared_ptr<IKvData> Copy() const override;
    void Resize(unsigned int length) override;
    void Append(const unsigned char *bytes, unsigned int length) override;
    void Append(IKvData *other) override;
    void Append(const std::shared_ptr<IKvData> &other) override;
    std::string ToString() const override;
    std::shared_ptr<const IKvError> SaveToFile(const std::string &path) const override;
    std::shared_ptr<IKvData> SubData(unsigned int offset, unsigned int length) const override;

private:
    unsigned char *m_bytes = nullptr;
    unsigned int m_length = 0;
};
} // namespace Mirtavel

/*
 * Keeps a snapshot of one file's creation, modification and access times and hands it out in
 * several forms. The constructor fills it once and nothing changes it later, so a new object is
 * needed to see newer times.
 */
#pragma once

#include <Mirtavel/IKvFileTime.h>

namespace Mirtavel
{
class KvFileTime final : public IKvFileTime
{
public:
    explicit KvFileTime(const std::string &path);

    std::shared_ptr<const IKvDateTime> CreateDateTime() const override { return IKvDateTime::DateTime(m_create); }
    std::shared_ptr<const IKvDateTime> LastModifyDateTime() const override { return IKvDateTime::DateTime(m_modify); }
    std::shared_ptr<const IKvDateTime> LastAccessDateTime() const override { return IKvDateTime::DateTime(m_access); }
    // A zero stamp, such as a missing creation time, gives -11644473600 here and not 0.
    int64_t CreateUnixTime() const override { return UnixTimeFromFileTime(m_create); }
    int64_t LastModifyUnixTime() const override { return UnixTimeFromFileTime(m_modify); }
    int64_t LastAccessUnixTime() const override { return UnixTimeFromFileTime(m_access); }
    // Points into this object, so it is valid only as long as the object lives.
    const FILETIME *CreateFileTime() const override { return &m_create; }
    const FILETIME *LastModifyFileTime() const override { return &m_modify; }
    const FILETIME *LastAccessFileTime() const override { return &m_access; }
    bool CreateDosDateTime(uint16_t *date, uint16_t *time) const override;
    bool LastModifyDosDateTime(uint16_t *date, uint16_t *time) const override;
    bool LastAccessDosDateTime(uint16_t *date, uint16_t *time) const override;

private:
    // Zero when no creation time was recorded.
    FILETIME m_create;
    FILETIME m_modify;
    FILETIME m_access;
};
} // namespace Mirtavel

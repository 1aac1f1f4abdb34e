#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// Options for packing an archive. The library has no implementation yet: the factory returns null and the
// archive calls accept an option without reading it, so callers must treat null as "not available".
class KVFOUNDATION_EXPORT IKvZipArchiveOption
{
public:
    static std::shared_ptr<IKvZipArchiveOption> MallocZipArchiveOption();

    virtual void SetCompressionLevel(int level) = 0;
    virtual int CompressionLevel() const = 0;
    virtual void SetCompressionMethod(int method) = 0;
    virtual int CompressionMethod() const = 0;
    virtual void SetComment(const std::string &comment) = 0;
    virtual std::string Comment() const = 0;
    virtual void SetIncludeHiddenFiles(bool include) = 0;
    virtual bool IncludeHiddenFiles() const = 0;
    virtual void SetFollowLinks(bool follow) = 0;
    virtual bool FollowLinks() const = 0;

protected:
    ~IKvZipArchiveOption() = default;
};
} // namespace Mirtavel

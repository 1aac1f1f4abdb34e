#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <memory>

namespace Mirtavel
{
// Options for extracting an archive. No implementation yet: the factory returns null, and extraction
// accepts an option without reading it.
class KVFOUNDATION_EXPORT IKvUnzipArchiveOption
{
public:
    static std::shared_ptr<IKvUnzipArchiveOption> MallocUnzipArchiveOption();

protected:
    ~IKvUnzipArchiveOption() = default;
};
} // namespace Mirtavel

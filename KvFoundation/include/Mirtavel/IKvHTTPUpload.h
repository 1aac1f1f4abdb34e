#pragma once

#include <Mirtavel/IKvError.h>

#include <functional>
#include <memory>
#include <string>

namespace Mirtavel
{
// Declared for callers of the library's interface; there is no upload in this library: the factory returns
// null, which callers take as "not available".
class KVFOUNDATION_EXPORT IKvHTTPUpload
{
public:
    using ProgressCallback = std::function<void(float)>;
    using CompletionCallback = std::function<void(std::shared_ptr<const IKvError>)>;

    // Always null.
    static std::shared_ptr<IKvHTTPUpload> MallocHTTPUpload(const std::string &url, const std::string &filePath);

    virtual void SetProgressCallback(ProgressCallback callback) = 0;
    virtual std::string FilePath() const = 0;
    virtual std::string URL() const = 0;
    virtual std::string FullURL() const = 0;
    virtual void AddParameter(const std::string &key, const std::string &value) = 0;
    virtual void RemoveParameter(const std::string &key) = 0;
    virtual void ClearParameters() = 0;
    virtual std::shared_ptr<const IKvError> Start(CompletionCallback callback, int timeout) = 0;
    virtual void Cancel() = 0;

protected:
    ~IKvHTTPUpload() = default;
};
} // namespace Mirtavel

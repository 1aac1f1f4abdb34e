#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
class IKvJsonValue;

// Codes of error records; records of a system failure carry the errno value instead.
KVFOUNDATION_EXPORT extern const int32_t KvErrorCodeSucceed;
KVFOUNDATION_EXPORT extern const int32_t KvErrorCodeIO; // 'EIO'
KVFOUNDATION_EXPORT extern const int32_t KvErrorCodeCancelled; // 'CNL'
KVFOUNDATION_EXPORT extern const int32_t KvErrorCodeUnImpl; // 'IMPL'
KVFOUNDATION_EXPORT extern const int32_t KvErrorCodeEOF; // 'EOF'

// Results of the library's waits, and the time-out that means "no limit".
KVFOUNDATION_EXPORT extern const int32_t KvErrSuccess;
KVFOUNDATION_EXPORT extern const int32_t KvErrFailure;
KVFOUNDATION_EXPORT extern const int32_t KvErrTimeout;
KVFOUNDATION_EXPORT extern const uint32_t KvInfiniteTimeOut;

// An immutable failure or success record. Code 0 is success.
class KVFOUNDATION_EXPORT IKvError
{
public:
    virtual int32_t Code() const = 0;
    virtual const std::string &Title() const = 0;
    virtual const std::string &Text() const = 0;
    virtual const std::string &File() const = 0;
    virtual const std::string &Function() const = 0;
    virtual int32_t LineNumber() const = 0;
    virtual const std::string &FormatText() const = 0;
    virtual std::shared_ptr<IKvJsonValue> ToJson() const = 0;
    virtual std::shared_ptr<IKvError> Copy() const = 0;

    bool Succeed() const;
    bool UserCancel() const;
    bool IOError() const;
    bool UnImplemented() const;
    bool ReachEOF() const;

    // Source place first, then code and title, then the printf-style message. Use KV_ERROR, which fills
    // in the place.
    static std::shared_ptr<IKvError> MallocError(const std::string &file, int line, const std::string &function,
        int code, const std::string &title, const char *format, ...) __attribute__((format(printf, 6, 7)));
    // The record rebuilt from its JSON form (ToJson); json must not be null.
    static std::shared_ptr<IKvError> MallocError(std::shared_ptr<const IKvJsonValue> json);
    // A record of a system error number (errno here): "<function> failed with error <n>: <text>".
    static std::shared_ptr<IKvError> MallocWinError(
        unsigned int error, const std::string &file, int line, const std::string &function);

protected:
    ~IKvError() = default; // only the control block of the factory's shared_ptr destroys a record
};
} // namespace Mirtavel

// Every record of the libraries is made through these, so file, line and function name the real place.
#define KV_ERROR(code, title, ...)                                                                                     \
    ::Mirtavel::IKvError::MallocError(__FILE__, __LINE__, __func__, (code), (title), __VA_ARGS__)
#define KV_SUCCEED() KV_ERROR(::Mirtavel::KvErrorCodeSucceed, "Succeed", "%s", "Operation was succeed")
#define KV_ERRNO_ERROR(error) ::Mirtavel::IKvError::MallocWinError((error), __FILE__, __LINE__, __func__)

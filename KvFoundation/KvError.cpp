/*
 * Creates error records and answers questions about their codes. The printf-style MallocError()
 * and MallocWinError() prepare the text and go through makeRecord(), which adds a readable summary
 * from BuildFormatText(). ToJson() and the JSON overload of MallocError() are the two halves of a
 * round trip, so their key names must stay in step.
 */
#include "KvError.h"

#include "KvFormat.h"

#include <Mirtavel/IKvJsonValue.h>

#include <cstring>

namespace Mirtavel
{
const int32_t KvErrorCodeSucceed = 0;
const int32_t KvErrorCodeIO = 0x45494F;
const int32_t KvErrorCodeCancelled = 0x434E4C;
const int32_t KvErrorCodeUnImpl = 0x494D504C;
const int32_t KvErrorCodeEOF = 0x454F46;
// KvEvent::Wait() returns KvErrSuccess or KvErrTimeout as plain results, without making a record.
const int32_t KvErrSuccess = 0;
const int32_t KvErrFailure = -1;
const int32_t KvErrTimeout = 1;
// KvEvent::Wait() compares with this value to wait without a deadline.
const uint32_t KvInfiniteTimeOut = 0xFFFFFFFF;

// The summary is taken as given and not checked against the other fields; the strings are moved
// in, so temporaries are not copied.
KvError::KvError(int32_t code, std::string title, std::string text, std::string file, std::string function,
    int32_t line, std::string formatText)
    : m_code(code)
    , m_title(std::move(title))
    , m_text(std::move(text))
    , m_file(std::move(file))
    , m_function(std::move(function))
    , m_line(line)
    , m_formatText(std::move(formatText))
{
}

// A success record stops after its status line, so title and text do not appear in the summary.
std::string KvError::BuildFormatText(int32_t code, const std::string &title, const std::string &text,
    const std::string &file, const std::string &function, int32_t line)
{
    std::string out;
    // 96 is only an allowance for the labels and numbers; a longer result just makes the string
    // grow.
    out.reserve(96 + file.size() + function.size() + title.size() + text.size());
    out += "File: " + file + "\n";
    out += "Line number: " + std::to_string(line) + "\n";
    out += "Function: " + function + "\n";
    if (code == KvErrorCodeSucceed) {
        out += "Status: Success \n";
        return out;
    }
    out += "Status: Failure \n";
    out += "Error code: " + std::to_string(code) + "\n";
    out += "Error title: " + title + "\n";
    out += "Error description: " + text + "\n";
    return out;
}

// Two keys differ from the member names, m_lineNumber and m_func, and the reading side expects
// exactly these.
std::shared_ptr<IKvJsonValue> KvError::ToJson() const
{
    auto json = IKvJsonValue::JsonValueNull();
    json->SetInt("m_code", m_code);
    json->SetString("m_title", m_title);
    json->SetString("m_text", m_text);
    json->SetString("m_file", m_file);
    json->SetInt("m_lineNumber", m_line);
    json->SetString("m_formatText", m_formatText);
    json->SetString("m_func", m_function);
    return json;
}

// Passes the stored summary along instead of building it again, so a record read from JSON is
// copied unchanged.
std::shared_ptr<IKvError> KvError::Copy() const
{
    return std::make_shared<KvError>(m_code, m_title, m_text, m_file, m_function, m_line, m_formatText);
}

// This and the predicates below rest on the virtual Code(), so they work for other implementations
// of the interface too.
bool IKvError::Succeed() const
{
    return Code() == KvErrorCodeSucceed;
}
bool IKvError::UserCancel() const
{
    return Code() == KvErrorCodeCancelled;
}
bool IKvError::IOError() const
{
    return Code() == KvErrorCodeIO;
}
bool IKvError::UnImplemented() const
{
    return Code() == KvErrorCodeUnImpl;
}
bool IKvError::ReachEOF() const
{
    return Code() == KvErrorCodeEOF;
}

static std::shared_ptr<IKvError> makeRecord(const std::string &file, int line, const std::string &function, int code,
    const std::string &title, std::string text)
{
    // Has to be built before the next statement, which moves text away.
    std::string formatText = KvError::BuildFormatText(code, title, text, file, function, line);
    return std::make_shared<KvError>(code, title, std::move(text), file, function, line, std::move(formatText));
}

// The arguments must match format as for printf; a null format gives an empty text.
std::shared_ptr<IKvError> IKvError::MallocError(const std::string &file, int line, const std::string &function,
    int code, const std::string &title, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // A format the C library rejects leaves the text empty.
    std::string text = format ? KvVFormat(format, args) : std::string();
    va_end(args);
    return makeRecord(file, line, function, code, title, std::move(text));
}

std::shared_ptr<IKvError> IKvError::MallocError(std::shared_ptr<const IKvJsonValue> json)
{
    // The stored formatted text is kept as it is, even when it no longer matches the other fields.
    return std::make_shared<KvError>(json->GetValueInt("m_code"), json->GetValueString("m_title"),
        json->GetValueString("m_text"), json->GetValueString("m_file"), json->GetValueString("m_func"),
        json->GetValueInt("m_lineNumber"), json->GetValueString("m_formatText"));
}

// Takes an errno value: with function "open" and error 2 the text starts "open failed with error
// 2: ".
std::shared_ptr<IKvError> IKvError::MallocWinError(
    unsigned int error, const std::string &file, int line, const std::string &function)
{
    char buffer[256];
    // The GNU strerror_r may return a static string and leave buffer untouched, so only its return
    // value is used.
    const char *message = strerror_r(static_cast<int>(error), buffer, sizeof buffer);
    std::string text = function + " failed with error " + std::to_string(static_cast<int>(error)) + ": " + message;
    return makeRecord(file, line, function, static_cast<int>(error), "Window system last error", std::move(text));
}
} // namespace Mirtavel

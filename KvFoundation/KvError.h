/*
 * Declares the record behind IKvError: a code, its description and the place it arose, all set by
 * the constructor and only read afterwards.
 */
#pragma once

#include <Mirtavel/IKvError.h>

namespace Mirtavel
{
class KvError final : public IKvError
{
public:
    KvError(int32_t code, std::string title, std::string text, std::string file, std::string function, int32_t line,
        std::string formatText);

    int32_t Code() const override { return m_code; }
    // The string getters return references into the record, valid only while it lives.
    const std::string &Title() const override { return m_title; }
    const std::string &Text() const override { return m_text; }
    const std::string &File() const override { return m_file; }
    const std::string &Function() const override { return m_function; }
    int32_t LineNumber() const override { return m_line; }
    const std::string &FormatText() const override { return m_formatText; }
    std::shared_ptr<IKvJsonValue> ToJson() const override;
    std::shared_ptr<IKvError> Copy() const override;

    // Static because the summary is made before the record that will hold it.
    static std::string BuildFormatText(int32_t code, const std::string &title, const std::string &text,
        const std::string &file, const std::string &function, int32_t line);

private:
    int32_t m_code;
    std::string m_title;
    std::string m_text;
    std::string m_file;
    std::string m_function;
    int32_t m_line;
    // Stored rather than derived on demand, so it can differ from the other fields.
    std::string m_formatText;
};
} // namespace Mirtavel

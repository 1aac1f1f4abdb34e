/*
 * Stores the properties of one font as plain values that callers read and change through
 * accessors. Setters keep what they get without checking it; conversion to Qt handles unknown
 * values later. The name is fixed at construction, while the rest can change.
 */
#pragma once

#include <Mirtavel/IKvFont.h>

namespace Mirtavel
{
class KvFont final : public IKvFont
{
public:
    KvFont(std::string name, uint32_t size)
        : m_name(std::move(name))
        , m_size(size)
    {
    }

    std::string Name() const override { return m_name; }
    uint32_t Size() const override { return m_size; }
    void SetSize(uint32_t size) override { m_size = size; }
    KvFontStyle Style() const override { return m_style; }
    void SetStyle(KvFontStyle style) override { m_style = style; }
    KvFontWeight Weight() const override { return m_weight; }
    void SetWeight(KvFontWeight weight) override { m_weight = weight; }
    // False for oblique, which is a style of its own.
    bool Italic() const override { return m_style == KvFontStyleItalic; }
    // There is no argument to turn italic off; SetStyle does that.
    void SetItalic() override { m_style = KvFontStyleItalic; }
    bool Underline() const override { return m_underline; }
    void SetUnderline(bool underline) override { m_underline = underline; }
    bool StrikeOut() const override { return m_strikeout; }
    void SetStrikeOut(bool strikeOut) override { m_strikeout = strikeOut; }
    uint32_t Color() const override { return m_color; }
    void SetColor(uint32_t color) override { m_color = color; }
    // The copy is independent: later changes to one do not reach the other.
    std::shared_ptr<IKvFont> Clone() const override { return std::make_shared<KvFont>(*this); }
    std::shared_ptr<IKvJsonValue> ToJson() const override;
    QFont ToQFont() const override;

private:
    std::string m_name;
    uint32_t m_size;
    KvFontStyle m_style = KvFontStyleNormal;
    // Kept for callers and JSON only.
    uint32_t m_color = 0;
    KvFontWeight m_weight = KvFontWeightNormal;
    bool m_underline = false;
    bool m_strikeout = false;
};
} // namespace Mirtavel

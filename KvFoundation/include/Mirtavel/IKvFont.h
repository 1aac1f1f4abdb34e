#pragma once

#include <Mirtavel/IKvJsonValue.h>

#include <QFont>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
enum KvFontWeight : int32_t {
    KvFontWeightThin = 0,
    KvFontWeightExtraLight = 1,
    KvFontWeightLight = 2,
    KvFontWeightNormal = 3,
    KvFontWeightMedium = 4,
    KvFontWeightDemiBold = 5,
    KvFontWeightBold = 6,
    KvFontWeightExtraBold = 7,
    KvFontWeightBlack = 8,
};

enum KvFontStyle : int32_t {
    KvFontStyleNormal = 0,
    KvFontStyleItalic = 1,
    KvFontStyleOblique = 2,
};

enum KvTextHAlignment : int32_t {
    KvTextHAlignmentCenter = 0,
    KvTextHAlignmentLeft = 1,
    KvTextHAlignmentRight = 2,
};

enum KvTextVAlignment : int32_t {
    KvTextVAlignmentCenter = 0,
    KvTextVAlignmentTop = 1,
    KvTextVAlignmentBottom = 2,
};

// A plain description of a text font: family, point size, style, weight, colour, underline and
// strike-out. Values are stored unchecked; one outside its enumeration is mapped to Qt's default only
// where a conversion needs a Qt value. The colour is kept and written to JSON, never given to a QFont.
// Not synchronised.
class KVFOUNDATION_EXPORT IKvFont
{
public:
    // "Arial", 12 points, upright, normal weight, colour 0, no underline or strike-out.
    static std::shared_ptr<IKvFont> MallocFont();
    static std::shared_ptr<IKvFont> MallocFont(const std::string &name, uint32_t size);
    // Members as ToJson writes them; a missing one reads as 0, "" or false. json must not be empty.
    static std::shared_ptr<IKvFont> MallocFont(const std::shared_ptr<const IKvJsonValue> &json);
    // A font sized in pixels has point size -1, kept as its unsigned value.
    static std::shared_ptr<IKvFont> MallocFont(const QFont &font);

    // Qt alignment flags: left 0x1, right 0x2, horizontal centre 0x4, top 0x20, bottom 0x40, vertical
    // centre 0x80. A value outside the enumeration gives left, or vertical centre.
    static uint32_t QTextFlagFromHAlignment(KvTextHAlignment alignment);
    static uint32_t QTextFlagFromVAlignment(KvTextVAlignment alignment);
    static uint32_t QTexFlagFromTextAlignment(KvTextHAlignment horizontal, KvTextVAlignment vertical);
    // Left wins over right over centre; top over bottom over centre.
    static KvTextHAlignment QTextFlagToHAlignment(uint32_t flags);
    static KvTextVAlignment QTextFlagToVAlignment(uint32_t flags);

    virtual std::string Name() const = 0;
    virtual uint32_t Size() const = 0;
    virtual void SetSize(uint32_t size) = 0;
    virtual KvFontStyle Style() const = 0;
    virtual void SetStyle(KvFontStyle style) = 0;
    virtual KvFontWeight Weight() const = 0;
    virtual void SetWeight(KvFontWeight weight) = 0;
    virtual bool Italic() const = 0;
    // Italic; only SetStyle goes back to upright.
    virtual void SetItalic() = 0;
    virtual bool Underline() const = 0;
    virtual void SetUnderline(bool underline) = 0;
    virtual bool StrikeOut() const = 0;
    virtual void SetStrikeOut(bool strikeOut) = 0;
    virtual uint32_t Color() const = 0;
    virtual void SetColor(uint32_t color) = 0;
    virtual std::shared_ptr<IKvFont> Clone() const = 0;
    // "name", "size", "style", "color", "weight", "underline", "strikeout".
    virtual std::shared_ptr<IKvJsonValue> ToJson() const = 0;
    virtual QFont ToQFont() const = 0;

    bool IsThin() const;
    bool IsExtraLight() const;
    bool IsLight() const;
    bool IsNormal() const;
    bool IsMedium() const;
    bool IsDemiBold() const;
    bool IsBold() const;
    bool IsExtraBold() const;
    bool IsBlack() const;
    bool IsItalic() const;
    bool IsUnderline() const;
    bool IsStrikeOut() const;

    // 100 to 900 in steps of 100; anything outside the enumeration gives 400.
    QFont::Weight QFontToWeight(KvFontWeight weight) const;
    // A value that is not one of Qt's nine weights gives normal.
    KvFontWeight QFontFromWeight(QFont::Weight weight) const;
    QFont::Style QFontToStyle(KvFontStyle style) const;
    KvFontStyle QFontFromStyle(QFont::Style style) const;

protected:
    ~IKvFont() = default;
};
} // namespace Mirtavel

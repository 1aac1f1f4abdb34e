/*
 * Builds fonts from a name and size, from JSON or from a QFont, and converts them back. The
 * factories create a KvFont and fill it through its setters; the enum values pass through the
 * helpers below, which the public conversion methods share. Values without a counterpart fall back
 * to normal weight or normal style. The text alignment functions are separate from this and use no
 * font state.
 */
#include "KvFont.h"

#include <QString>

namespace Mirtavel
{
namespace
{
    // KvFontWeight order, 0 to 8.
    constexpr QFont::Weight qtWeights[] = { QFont::Thin, QFont::ExtraLight, QFont::Light, QFont::Normal, QFont::Medium,
        QFont::DemiBold, QFont::Bold, QFont::ExtraBold, QFont::Black };

    // The range test guards the table index, since a weight read from JSON is cast without a
    // check.
    QFont::Weight toQtWeight(KvFontWeight weight)
    {
        return weight >= 0 && weight <= KvFontWeightBlack ? qtWeights[weight] : QFont::Normal;
    }

    // Matches exactly and does not round: a Qt weight between two table entries becomes normal.
    KvFontWeight fromQtWeight(QFont::Weight weight)
    {
        for (int32_t i = 0; i <= KvFontWeightBlack; ++i)
            if (qtWeights[i] == weight)
                return static_cast<KvFontWeight>(i);
        return KvFontWeightNormal;
    }

    // There is no default case: a number outside the enum, possible after the cast from JSON,
    // leaves the switch and becomes normal.
    QFont::Style toQtStyle(KvFontStyle style)
    {
        switch (style) {
        case KvFontStyleItalic:
            return QFont::StyleItalic;
        case KvFontStyleOblique:
            return QFont::StyleOblique;
        case KvFontStyleNormal:
            break;
        }
        return QFont::StyleNormal;
    }

    KvFontStyle fromQtStyle(QFont::Style style)
    {
        switch (style) {
        case QFont::StyleItalic:
            return KvFontStyleItalic;
        case QFont::StyleOblique:
            return KvFontStyleOblique;
        case QFont::StyleNormal:
            break;
        }
        return KvFontStyleNormal;
    }
} // namespace

std::shared_ptr<IKvFont> IKvFont::MallocFont()
{
    return std::make_shared<KvFont>("Arial", 12);
}

std::shared_ptr<IKvFont> IKvFont::MallocFont(const std::string &name, uint32_t size)
{
    return std::make_shared<KvFont>(name, size);
}

// json must not be null. The keys must match those ToJson writes. Style and weight are stored as
// the numbers found; an unknown one turns into normal only in ToQFont.
std::shared_ptr<IKvFont> IKvFont::MallocFont(const std::shared_ptr<const IKvJsonValue> &json)
{
    auto font = std::make_shared<KvFont>(json->GetValueString("name"), json->GetValueUInt("size"));
    font->SetStyle(static_cast<KvFontStyle>(json->GetValueInt("style")));
    font->SetColor(json->GetValueUInt("color"));
    font->SetWeight(static_cast<KvFontWeight>(json->GetValueInt("weight")));
    font->SetUnderline(json->GetValueBool("underline"));
    font->SetStrikeOut(json->GetValueBool("strikeout"));
    return font;
}

// A QFont carries no color, so the new font keeps the default 0.
std::shared_ptr<IKvFont> IKvFont::MallocFont(const QFont &qfont)
{
    auto font = std::make_shared<KvFont>(qfont.family().toStdString(), static_cast<uint32_t>(qfont.pointSize()));
    font->SetStyle(fromQtStyle(qfont.style()));
    font->SetWeight(fromQtWeight(qfont.weight()));
    font->SetUnderline(qfont.underline());
    font->SetStrikeOut(qfont.strikeOut());
    return font;
}

// Style and weight are written as enum numbers, so renumbering those enums would change the
// meaning of saved fonts.
std::shared_ptr<IKvJsonValue> KvFont::ToJson() const
{
    auto json = IKvJsonValue::JsonValueNull();
    json->SetString("name", m_name);
    json->SetUInt("size", m_size);
    json->SetInt("style", m_style);
    json->SetUInt("color", m_color);
    json->SetInt("weight", m_weight);
    json->SetBool("underline", m_underline);
    json->SetBool("strikeout", m_strikeout);
    return json;
}

// The color is not carried over. The constructor's -1 and false are only placeholders for weight
// and italic, which the setters below supply.
QFont KvFont::ToQFont() const
{
    QFont font(QString::fromStdString(m_name), static_cast<int>(m_size), -1, false);
    font.setStyle(toQtStyle(m_style));
    font.setUnderline(m_underline);
    font.setStrikeOut(m_strikeout);
    font.setWeight(toQtWeight(m_weight));
    return font;
}

// This and the next eight tests read the virtual Weight(), so they work for any implementation. At
// most one is true; a stored weight outside 0 to 8 makes them all false, although ToQFont shows it
// as normal.
bool IKvFont::IsThin() const
{
    return Weight() == KvFontWeightThin;
}
bool IKvFont::IsExtraLight() const
{
    return Weight() == KvFontWeightExtraLight;
}
bool IKvFont::IsLight() const
{
    return Weight() == KvFontWeightLight;
}
bool IKvFont::IsNormal() const
{
    return Weight() == KvFontWeightNormal;
}
bool IKvFont::IsMedium() const
{
    return Weight() == KvFontWeightMedium;
}
bool IKvFont::IsDemiBold() const
{
    return Weight() == KvFontWeightDemiBold;
}
bool IKvFont::IsBold() const
{
    return Weight() == KvFontWeightBold;
}
bool IKvFont::IsExtraBold() const
{
    return Weight() == KvFontWeightExtraBold;
}
bool IKvFont::IsBlack() const
{
    return Weight() == KvFontWeightBlack;
}
bool IKvFont::IsItalic() const
{
    return Italic();
}
bool IKvFont::IsUnderline() const
{
    return Underline();
}
bool IKvFont::IsStrikeOut() const
{
    return StrikeOut();
}

// Goes from the library's weight to Qt's; QFontFromWeight is the way back.
QFont::Weight IKvFont::QFontToWeight(KvFontWeight weight) const
{
    return toQtWeight(weight);
}

KvFontWeight IKvFont::QFontFromWeight(QFont::Weight weight) const
{
    return fromQtWeight(weight);
}

// Goes from the library's style to Qt's; QFontFromStyle is the way back.
QFont::Style IKvFont::QFontToStyle(KvFontStyle style) const
{
    return toQtStyle(style);
}

KvFontStyle IKvFont::QFontFromStyle(QFont::Style style) const
{
    return fromQtStyle(style);
}

// An unknown value aligns left.
uint32_t IKvFont::QTextFlagFromHAlignment(KvTextHAlignment alignment)
{
    switch (alignment) {
    case KvTextHAlignmentCenter:
        return Qt::AlignHCenter;
    case KvTextHAlignmentRight:
        return Qt::AlignRight;
    case KvTextHAlignmentLeft:
        break;
    }
    return Qt::AlignLeft;
}

// Here the fallback is the center, not the first edge as in the horizontal case.
uint32_t IKvFont::QTextFlagFromVAlignment(KvTextVAlignment alignment)
{
    switch (alignment) {
    case KvTextVAlignmentTop:
        return Qt::AlignTop;
    case KvTextVAlignmentBottom:
        return Qt::AlignBottom;
    case KvTextVAlignmentCenter:
        break;
    }
    return Qt::AlignVCenter;
}

// Qt keeps horizontal and vertical flags in separate bits, so they can be joined: right 0x02 and
// bottom 0x40 give 0x42.
uint32_t IKvFont::QTexFlagFromTextAlignment(KvTextHAlignment horizontal, KvTextVAlignment vertical)
{
    return QTextFlagFromHAlignment(horizontal) | QTextFlagFromVAlignment(vertical);
}

// Other bits are ignored, so 0x42 gives right. The first match wins when several are set, and no
// horizontal bit at all means left.
KvTextHAlignment IKvFont::QTextFlagToHAlignment(uint32_t flags)
{
    if (flags & Qt::AlignLeft)
        return KvTextHAlignmentLeft;
    if (flags & Qt::AlignRight)
        return KvTextHAlignmentRight;
    if (flags & Qt::AlignHCenter)
        return KvTextHAlignmentCenter;
    return KvTextHAlignmentLeft;
}

// Center is not tested for: it is the answer whenever neither the top nor the bottom bit is set,
// as with flags 0.
KvTextVAlignment IKvFont::QTextFlagToVAlignment(uint32_t flags)
{
    if (flags & Qt::AlignTop)
        return KvTextVAlignmentTop;
    if (flags & Qt::AlignBottom)
        return KvTextVAlignmentBottom;
    return KvTextVAlignmentCenter;
}
} // namespace Mirtavel

#pragma once

#include <cstring>
#include <type_traits>

// A choice read from "preferences.cfg" can hold any number: the preferences loader converts the text
// into the enumeration as it stands, so a hand-edited 7 lands in a three-value field. The settings
// pages show such a value as their fallback choice, but reading it through the enumeration's own type
// is undefined, so they read the stored bits as the int they are.
template <class Enum> int storedValue(const Enum &field)
{
    static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

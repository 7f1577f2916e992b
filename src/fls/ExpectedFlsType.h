#pragma once

#include <string>

// The type a read accepts: any, any typed file (with a header: 2, 3 or 4), or exactly one.
class ExpectedFlsType {
public:
    static constexpr ExpectedFlsType Any() { return ExpectedFlsType(kAny); }
    static constexpr ExpectedFlsType Typed() { return ExpectedFlsType(kTyped); }
    // type 1..4
    static constexpr ExpectedFlsType Exactly(int type) { return ExpectedFlsType(type); }

    constexpr bool Accepts(int type) const {
        return m_type == kAny || (m_type == kTyped && type != 1) || m_type == type;
    }
    // "a typed FLS (type 2, 3 or 4) is needed", "type 3 is needed"; empty for Any.
    std::string Need() const {
        if (m_type == kAny)
            return {};
        if (m_type == kTyped)
            return "a typed FLS (type 2, 3 or 4) is needed";
        return "type " + std::to_string(m_type) + " is needed";
    }

private:
    static constexpr int kAny = 0;
    static constexpr int kTyped = -1;
    constexpr explicit ExpectedFlsType(int type) : m_type(type) {}
    int m_type;
};

inline constexpr ExpectedFlsType kAnyType = ExpectedFlsType::Any();
inline constexpr ExpectedFlsType kTypedFile = ExpectedFlsType::Typed();

#include "base/Glob.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>

namespace {
constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kBroken = kNone - 1;
// Sets of up to 256 places live on the stack while a text is matched.
constexpr std::size_t kShortWords = 4;

bool Continues(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The length of the character at the index: a whole UTF-8 sequence, else one byte.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (length == 1 || lead > 0xF4)
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continues(text, at + i))
            return 1;
    }
    // Overlong forms, surrogates and code points above U+10FFFF are no characters.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 1;
    return length;
}

// Where "[:name:]" ends, for the names fnmatch takes for a class; kNone when it is no class.
std::size_t ClassEnd(std::string_view pattern, std::size_t open) {
    std::size_t i = open + 2;
    while (i < pattern.size() && pattern[i] >= 'a' && pattern[i] < 'z')
        ++i;
    return pattern.substr(i).starts_with(":]") ? i + 2 : kNone;
}

// Where "[.symbol.]" ends, after its ".]"; kNone when it never does.
std::size_t SymbolEnd(std::string_view pattern, std::size_t open) {
    const std::size_t end = pattern.find(".]", open + 2);
    return end == kNone ? kNone : end + 2;
}

// Where "[=x=]" ends, for one character x; kNone for anything else, whose "[" fnmatch takes as
// a member.
std::size_t EquivalenceEnd(std::string_view pattern, std::size_t open) {
    if (open + 2 >= pattern.size())
        return kNone;
    const std::size_t close = open + 2 + CharacterLength(pattern, open + 2);
    return pattern.substr(close).starts_with("=]") ? close + 2 : kNone;
}

// Past the end of a range whose "-" lies just before the index: one character, an escaped one
// or a collating symbol; kBroken when the pattern ends there or a "[." never closes, which makes
// fnmatch give up. ("[a-[:x:]" and "[a-[=x=]" fnmatch reads two ways: "[" ends the range, but
// past a member that took the character the class is skipped whole. Here "[" ends it.)
std::size_t RangeEnd(std::string_view pattern, std::size_t i) {
    if (i == pattern.size() || (pattern[i] == '\\' && i + 1 == pattern.size()))
        return kBroken;
    std::size_t end = kNone;
    if (pattern[i] == '\\')
        end = i + 1 + CharacterLength(pattern, i + 1);
    else if (pattern[i] == '[' && i + 1 < pattern.size() && pattern[i + 1] == '.')
        end = SymbolEnd(pattern, i);
    else
        end = i + CharacterLength(pattern, i);
    return end == kNone ? kBroken : end;
}

// Past a class "[:x:]", a collating symbol "[.x.]" or an equivalence class "[=x=]" that opens at
// the index inside a set; kNone when none opens there (the "[" is then a member), kBroken for a
// "[." never closed.
std::size_t BracketMemberEnd(std::string_view pattern, std::size_t i) {
    if (i + 1 >= pattern.size())
        return kNone;
    switch (pattern[i + 1]) {
        case ':':
            return ClassEnd(pattern, i);
        case '=':
            return EquivalenceEnd(pattern, i);
        case '.': {
            const std::size_t end = SymbolEnd(pattern, i);
            return end == kNone ? kBroken : end;
        }
        default:
            return kNone;
    }
}

// Where the set that opens at the index ends, as fnmatch reads it (a "]" first in the set is a
// member); kNone when it never closes, and the "[" is then a plain character; kBroken when it
// breaks off in a range or in a "[." never closed, which makes fnmatch give up on the pattern.
std::size_t SetEnd(std::string_view pattern, std::size_t open) {
    std::size_t i = open + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^'))
        ++i;
    bool first = true;
    bool afterMember = false;  // a "-" after a member spans a range
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == ']' && !first)
            return i + 1;
        first = false;
        if (c == '\\') {
            if (i + 1 == pattern.size())
                return kNone;
            i += 1 + CharacterLength(pattern, i + 1);
            afterMember = true;
            continue;
        }
        if (c == '-' && afterMember && (i + 1 == pattern.size() || pattern[i + 1] != ']')) {
            i = RangeEnd(pattern, i + 1);
            if (i == kBroken)
                return kBroken;
            afterMember = false;
            continue;
        }
        if (c == '[') {
            const std::size_t end = BracketMemberEnd(pattern, i);
            if (end == kBroken)
                return kBroken;
            if (end != kNone) {
                afterMember = pattern[i + 1] != ':';
                i = end;
                continue;
            }
        }
        i += CharacterLength(pattern, i);
        afterMember = true;
    }
    return kNone;
}

std::size_t Words(std::size_t places) {
    return (places + 63) / 64;
}

void Set(std::span<std::uint64_t> states, std::size_t place) {
    states[place / 64] |= std::uint64_t{1} << (place % 64);
}

bool Has(std::span<const std::uint64_t> states, std::size_t place) {
    return (states[place / 64] >> (place % 64)) & 1;
}

// Every place moved on by one.
void ShiftInto(std::span<const std::uint64_t> from, std::span<std::uint64_t> to) {
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < from.size(); ++w) {
        to[w] |= (from[w] << 1) | carry;
        carry = from[w] >> 63;
    }
}
}  // namespace

Glob::Glob(std::string_view pattern, bool pathName) : m_pathName(pathName) {
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '*') {
            if (m_tokens.empty() || m_tokens.back().kind != Kind::Star)
                Add({Kind::Star, {}, {}});
            ++i;
        } else if (c == '?') {
            Add({Kind::Any, {}, {}});
            ++i;
        } else if (c == '\\') {
            if (i + 1 == pattern.size()) {
                m_never = true;
                return;
            }
            const std::size_t length = CharacterLength(pattern, i + 1);
            std::string plain(pattern.substr(i + 1, length));
            // fnmatch lets a "*" reach only up to the next "/", so "*\/" (or "*?\/") never
            // matches when "/" is special: an empty character is one no text holds.
            if (m_pathName && plain == "/" && AfterStar())
                plain.clear();
            Add({Kind::Plain, std::move(plain), {}});
            i += 1 + length;
        } else if (const std::size_t end = c == '[' ? SetEnd(pattern, i) : kNone; end == kBroken) {
            m_never = true;
            return;
        } else if (end != kNone) {
            Token set{Kind::Set, std::string(pattern.substr(i, end - i)), {}};
            for (int a = 1; a < 128; ++a) {
                const char one[] = {static_cast<char>(a), '\0'};
                set.ascii[static_cast<std::size_t>(a)] =
                    fnmatch(set.text.c_str(), one, m_pathName ? FNM_PATHNAME : 0) == 0;
            }
            Add(std::move(set));
            i = end;
        } else {
            const std::size_t length = CharacterLength(pattern, i);
            Add({Kind::Plain, std::string(pattern.substr(i, length)), {}});
            i += length;
        }
    }
    const std::size_t words = Words(m_tokens.size() + 1);
    m_stars.assign(words, 0);
    m_asciiTakers.assign(128, States(words, 0));
    for (std::size_t t = 0; t < m_tokens.size(); ++t) {
        if (m_tokens[t].kind == Kind::Star) {
            Set(m_stars, t);
            continue;
        }
        for (std::size_t a = 1; a < 128; ++a) {
            const char one = static_cast<char>(a);
            if (Takes(m_tokens[t], std::string_view(&one, 1)))
                Set(m_asciiTakers[a], t);
        }
    }
}

std::string Glob::SyntaxProblem(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            if (i + 1 == pattern.size())
                return "it ends in a lone \"\\\", which matches nothing (write \"\\\\\" for the character)";
            i += CharacterLength(pattern, i + 1);
        } else if (pattern[i] == '[') {
            const std::size_t end = SetEnd(pattern, i);
            if (end == kNone)
                return "a \"[\" opens a set that is never closed with \"]\" (write \"\\[\" for the "
                       "character)";
            if (end == kBroken)
                return "a set breaks off in a range or a \"[.\" never closed, so the pattern matches nothing";
            i = end - 1;
        }
    }
    return {};
}

bool Glob::AfterStar() const {
    for (auto token = m_tokens.rbegin(); token != m_tokens.rend(); ++token) {
        if (token->kind != Kind::Any)
            return token->kind == Kind::Star;
    }
    return false;
}

void Glob::Add(Token token) {
    m_tokens.push_back(std::move(token));
}

bool Glob::Takes(const Token& token, std::string_view character) const {
    switch (token.kind) {
        case Kind::Plain:
            return character == token.text;
        case Kind::Any:
            return !(m_pathName && character == "/");
        case Kind::Set: {
            const auto first = static_cast<unsigned char>(character.front());
            if (first < 128)
                return token.ascii[first];
            const std::string text(character);
            return fnmatch(token.text.c_str(), text.c_str(), m_pathName ? FNM_PATHNAME : 0) == 0;
        }
        case Kind::Star:
            return false;
    }
    return false;
}

void Glob::FollowStars(std::span<std::uint64_t> states) const {
    // Runs of "*" are one token, so a single move reaches past every "*".
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < states.size(); ++w) {
        const std::uint64_t atStars = states[w] & m_stars[w];
        const std::uint64_t moved = (atStars << 1) | carry;
        carry = atStars >> 63;
        states[w] |= moved;
    }
}

void Glob::Step(std::span<const std::uint64_t> now, std::string_view character,
                std::span<std::uint64_t> taking, std::span<std::uint64_t> next) const {
    std::fill(next.begin(), next.end(), 0);
    std::fill(taking.begin(), taking.end(), 0);
    const auto first = static_cast<unsigned char>(character.front());
    if (first < 128 && character.size() == 1) {
        for (std::size_t w = 0; w < now.size(); ++w)
            taking[w] = now[w] & m_asciiTakers[first][w];
    } else {
        for (std::size_t t = 0; t < m_tokens.size(); ++t) {
            if (Has(now, t) && Takes(m_tokens[t], character))
                Set(taking, t);
        }
    }
    ShiftInto(taking, next);
    if (!(m_pathName && character == "/")) {
        for (std::size_t w = 0; w < now.size(); ++w)
            next[w] |= now[w] & m_stars[w];
    }
    FollowStars(next);
}

bool Glob::Matches(std::string_view text) const {
    if (m_never)
        return false;
    // Three sets of places; most patterns need no room beyond the stack's.
    const std::size_t words = m_stars.size();
    std::array<std::uint64_t, 3 * kShortWords> shortRoom{};
    std::vector<std::uint64_t> longRoom;
    std::span<std::uint64_t> room(shortRoom);
    if (words > kShortWords) {
        longRoom.assign(3 * words, 0);
        room = longRoom;
    }
    std::span<std::uint64_t> now = room.subspan(0, words);
    std::span<std::uint64_t> next = room.subspan(words, words);
    const std::span<std::uint64_t> taking = room.subspan(2 * words, words);
    Set(now, 0);
    FollowStars(now);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharacterLength(text, at);
        Step(now, text.substr(at, length), taking, next);
        std::swap(now, next);
        bool alive = false;
        for (const std::uint64_t word : now)
            alive = alive || word != 0;
        if (!alive)
            return false;
        at += length;
    }
    return Has(now, m_tokens.size());
}

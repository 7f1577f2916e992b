#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One shell pattern compiled once and matched as fnmatch(3) matches it, in time proportional to
// the text's length times the pattern's: the text is read once, with the set of pattern places
// that are still alive, so that a pattern full of "*" can never make a match backtrack.
// "*" and "?" take any character, "[...]" one of a set, "\" makes the next character plain.
// A character is one UTF-8 sequence, or a byte that begins none.
class Glob {
public:
    // pathName: "*", "?" and "[...]" never take a "/" (FNM_PATHNAME).
    Glob(std::string_view pattern, bool pathName);

    bool Matches(std::string_view text) const;

    // Why the pattern cannot be what its writer meant, or empty: a "[" that opens a set never
    // closed (fnmatch would take it as the character), or a "\" at the end (it matches nothing).
    static std::string SyntaxProblem(std::string_view pattern);

private:
    enum class Kind : std::uint8_t { Plain, Any, Set, Star };
    struct Token {
        Kind kind = Kind::Plain;
        std::string text;        // Plain: the character; Set: the whole "[...]" for fnmatch
        std::bitset<128> ascii;  // Set: which ASCII characters it takes
    };
    using States = std::vector<std::uint64_t>;

    void Add(Token token);
    // Whether the next token follows a "*", with only "?" between.
    bool AfterStar() const;
    bool Takes(const Token& token, std::string_view character) const;
    // The places alive after the character; taking is room for the places that take it.
    void Step(std::span<const std::uint64_t> now, std::string_view character, std::span<std::uint64_t> taking,
              std::span<std::uint64_t> next) const;
    void FollowStars(std::span<std::uint64_t> states) const;

    bool m_pathName;
    bool m_never = false;  // a trailing "\" or a "[." never closed matches nothing, as in fnmatch
    std::vector<Token> m_tokens;
    States m_stars;                     // the places that hold a "*"
    std::vector<States> m_asciiTakers;  // per ASCII character: the places that take it
};

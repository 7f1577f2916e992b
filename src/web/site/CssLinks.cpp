/*
 * Pulls the URLs that a style sheet loads out of CSS text with a small tokenizer. ExtractCssLinks
 * takes tokens one at a time from CssTokenizer. It keeps url() tokens, the string after a quoted
 * url( and the string after @import, but drops those inside an @namespace prelude, which ends at
 * its ";" or brace. Every step of the tokenizer goes through one position and one line count, so
 * each token carries the line it starts on.
 */
#include "web/site/CssLinks.h"

#include <cstdint>

#include "web/site/CodePoint.h"

namespace {

enum class TokenKind { End, Url, String, UrlFunction, AtKeyword, Whitespace, Semicolon, Brace, Other };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string value;
    int line = 0;
};

bool IsNewline(char c) {
    return c == '\n' || c == '\r' || c == '\f';
}

bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || IsNewline(c);
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsName(char c) {
    return IsNameStart(c) || IsDigit(c) || c == '-';
}

// Characters an unquoted url() may not hold: they make it a bad URL.
bool IsNonPrintable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x08 || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

// Only the text is folded to lower case, so word must be given in lower case: "URL" equals "url",
// but "urls" does not.
bool EqualsNoCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return i == text.size();
}

// The tokens of CSS Syntax Level 3 that can carry a link, and the few that end a rule's prelude;
// everything else comes as Other, consumed as the standard consumes it, so that no part of a
// comment, a string or a name is ever read as a url().
class CssTokenizer {
public:
    CssTokenizer(std::string_view css, int line) : m_css(css), m_line(line) {}

    Token Next() {
        // Comments are skipped before each token, several in a row if need be, so a token's line
        // is taken after them.
        while (At(0) == '/' && At(1) == '*')
            SkipComment();
        Token token;
        token.line = m_line;
        if (m_at >= m_css.size())
            return token;
        const char c = At(0);
        if (IsWhitespace(c)) {
            while (m_at < m_css.size() && IsWhitespace(At(0)))
                Advance();
            token.kind = TokenKind::Whitespace;
        } else if (c == '"' || c == '\'') {
            Advance();
            token.kind = ConsumeString(c, token.value) ? TokenKind::String : TokenKind::Other;
        } else if (c == '@' && StartsIdent(1)) {
            Advance();
            token.kind = TokenKind::AtKeyword;
            token.value = ConsumeName();
        } else if (IsDigit(c) || ((c == '+' || c == '-' || c == '.') && StartsNumber())) {
            ConsumeNumeric();
            token.kind = TokenKind::Other;
        } else if (StartsIdent(0)) {
            ConsumeIdentLike(token);
        } else {
            Advance();
            token.kind = c == ';'                 ? TokenKind::Semicolon
                         : (c == '{' || c == '}') ? TokenKind::Brace
                                                  : TokenKind::Other;
        }
        return token;
    }

private:
    // Reading past the end gives '\0', so lookahead never indexes out of range.
    char At(std::size_t ahead) const { return m_at + ahead < m_css.size() ? m_css[m_at + ahead] : '\0'; }
    bool AtEnd(std::size_t ahead = 0) const { return m_at + ahead >= m_css.size(); }

    // One character on; CR LF, CR, LF and FF each end one line.
    void Advance() {
        const char c = m_css[m_at++];
        // A CR followed by LF does not count here; the LF after it counts, so CR LF adds one line,
        // not two.
        if (c == '\n' || c == '\f' || (c == '\r' && At(0) != '\n'))
            ++m_line;
    }

    void SkipComment() {
        m_at += 2;
        while (!AtEnd() && !(At(0) == '*' && At(1) == '/'))
            Advance();
        if (!AtEnd())
            m_at += 2;
    }

    bool ValidEscape(std::size_t ahead) const {
        // A backslash before a newline, or at the end of the sheet, starts no escape.
        return At(ahead) == '\\' && !AtEnd(ahead + 1) && !IsNewline(At(ahead + 1));
    }

    bool StartsIdent(std::size_t ahead) const {
        const char c = At(ahead);
        if (AtEnd(ahead))
            return false;
        // A leading "-" starts a name only before a name character, a second "-" or an escape:
        // "-webkit" and "--x" do, "-5" does not.
        if (c == '-')
            return IsNameStart(At(ahead + 1)) || At(ahead + 1) == '-' || ValidEscape(ahead + 1);
        return IsNameStart(c) || ValidEscape(ahead);
    }

    bool StartsNumber() const {
        const char c = At(0);
        if (c == '+' || c == '-')
            return IsDigit(At(1)) || (At(1) == '.' && IsDigit(At(2)));
        return c == '.' && IsDigit(At(1));
    }

    // After the backslash: a hex code point (one whitespace after it belongs to it) or the
    // character itself.
    void ConsumeEscape(std::string& out) {
        Advance();  // the backslash
        if (AtEnd()) {
            AppendCodePoint(out, 0xFFFD);
            return;
        }
        if (!IsHex(At(0))) {
            out += At(0);
            Advance();
            return;
        }
        std::uint32_t code = 0;
        // At most six hex digits are read: "\26 B" gives "&" and then "B", with the space eaten as
        // the end of the escape. "\110000" is beyond U+10FFFF and becomes U+FFFD.
        for (int digits = 0; digits < 6 && !AtEnd() && IsHex(At(0)); ++digits) {
            const char h = At(0);
            code = code * 16 + static_cast<std::uint32_t>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            Advance();
        }
        // A CR LF counts as the one whitespace that ends the escape.
        if (!AtEnd() && IsWhitespace(At(0))) {
            const bool crlf = At(0) == '\r' && At(1) == '\n';
            Advance();
            if (crlf)
                Advance();
        }
        AppendCodePoint(out, code);
    }

    std::string ConsumeName() {
        std::string name;
        while (!AtEnd()) {
            if (IsName(At(0))) {
                name += At(0);
                Advance();
            } else if (ValidEscape(0)) {
                ConsumeEscape(name);
            } else {
                break;
            }
        }
        return name;
    }

    void ConsumeNumeric() {
        if (At(0) == '+' || At(0) == '-')
            Advance();
        while (IsDigit(At(0)))
            Advance();
        if (At(0) == '.' && IsDigit(At(1))) {
            Advance();
            while (IsDigit(At(0)))
                Advance();
        }
        // An exponent counts only when a digit follows "e" or its sign, so "1em" stays a dimension
        // named "em".
        if ((At(0) == 'e' || At(0) == 'E') &&
            (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
            Advance();
            Advance();
            while (IsDigit(At(0)))
                Advance();
        }
        if (StartsIdent(0))
            ConsumeName();  // a dimension: "1url(" is no url()
        else if (At(0) == '%')
            Advance();
    }

    // False for a bad string: a newline before the closing quote.
    bool ConsumeString(char quote, std::string& out) {
        while (!AtEnd()) {
            const char c = At(0);
            if (c == quote) {
                Advance();
                return true;
            }
            // A raw newline makes the string bad without consuming the newline, so the next token
            // starts at it.
            if (IsNewline(c))
                return false;
            if (c == '\\') {
                // A backslash at the very end is dropped; one before a newline joins the two lines
                // and adds nothing to the value.
                if (AtEnd(1)) {
                    Advance();
                } else if (IsNewline(At(1))) {
                    Advance();
                    const bool crlf = At(0) == '\r' && At(1) == '\n';
                    Advance();
                    if (crlf)
                        Advance();
                } else {
                    ConsumeEscape(out);
                }
                continue;
            }
            out += c;
            Advance();
        }
        return true;  // the end of the sheet closes it
    }

    void ConsumeIdentLike(Token& token) {
        const std::string name = ConsumeName();
        token.kind = TokenKind::Other;
        if (At(0) != '(')
            return;
        Advance();
        // The "(" of any other function is consumed and its arguments come as later tokens; only
        // "url", in any letter case, is read here.
        if (!EqualsNoCase(name, "url"))
            return;
        // url( followed by a quote is a function whose string is the URL.
        std::size_t ahead = 0;
        // The blanks are looked past without moving, so the blanks before a quote remain for the
        // next tokens (Whitespace, then String).
        while (IsWhitespace(At(ahead)))
            ++ahead;
        if (At(ahead) == '"' || At(ahead) == '\'') {
            token.kind = TokenKind::UrlFunction;
            return;
        }
        while (!AtEnd() && IsWhitespace(At(0)))
            Advance();
        token.kind = ConsumeUrl(token.value) ? TokenKind::Url : TokenKind::Other;
    }

    // An unquoted url(...); false for a bad one, whose rest is skipped to its ")".
    bool ConsumeUrl(std::string& out) {
        while (!AtEnd()) {
            const char c = At(0);
            if (c == ')') {
                Advance();
                return true;
            }
            // Blanks may only trail the URL: "url( a.png )" is good, but "url(a b)" is bad.
            if (IsWhitespace(c)) {
                while (!AtEnd() && IsWhitespace(At(0)))
                    Advance();
                if (AtEnd() || At(0) == ')') {
                    if (!AtEnd())
                        Advance();
                    return true;
                }
                break;
            }
            // A quote, a "(", a control character or a backslash that starts no escape makes the
            // URL bad.
            if (c == '"' || c == '\'' || c == '(' || IsNonPrintable(c) || (c == '\\' && !ValidEscape(0)))
                break;
            if (c == '\\') {
                ConsumeEscape(out);
                continue;
            }
            out += c;
            Advance();
        }
        if (AtEnd())
            return true;  // the end of the sheet closes it
        // The rest of a bad URL is skipped to its ")", stepping over escapes so that "\)" does not
        // end it. The caller then marks the token Other, so its partial value is never kept.
        while (!AtEnd() && At(0) != ')') {
            if (ValidEscape(0)) {
                std::string ignored;
                ConsumeEscape(ignored);
            } else {
                Advance();
            }
        }
        if (!AtEnd())
            Advance();
        return false;
    }

    std::string_view m_css;
    std::size_t m_at = 0;
    int m_line;
};

}  // namespace

std::vector<FoundLink> ExtractCssLinks(std::string_view css, int firstLine) {
    std::vector<FoundLink> links;
    CssTokenizer tokens(css, firstLine);
    bool inNamespace = false;  // @namespace names no resource
    bool afterImport = false;  // the next token of @import: its string is a URL
    bool afterUrlFunction = false;
    // Empty values are never kept, so "url()" and "@import ''" add nothing.
    const auto add = [&](Token& token) {
        if (!inNamespace && !token.value.empty())
            links.push_back({std::move(token.value), token.line});
    };
    for (Token token = tokens.Next(); token.kind != TokenKind::End; token = tokens.Next()) {
        if (token.kind == TokenKind::Whitespace)
            continue;
        // The flags last for one non-blank token only. In "@import "b.css"", the String that
        // follows is kept; a String anywhere else is no link.
        const bool stringIsUrl = afterImport || afterUrlFunction;
        afterImport = afterUrlFunction = false;
        switch (token.kind) {
            case TokenKind::Url:
                add(token);
                break;
            case TokenKind::String:
                if (stringIsUrl)
                    add(token);
                break;
            case TokenKind::UrlFunction:
                afterUrlFunction = true;
                break;
            case TokenKind::AtKeyword:
                // Any at-keyword sets both flags anew, so an @namespace prelude lasts until ";", a
                // brace or the next at-keyword.
                afterImport = EqualsNoCase(token.value, "import");
                inNamespace = EqualsNoCase(token.value, "namespace");
                break;
            case TokenKind::Semicolon:
            case TokenKind::Brace:
                inNamespace = false;
                break;
            default:
                break;
        }
    }
    return links;
}

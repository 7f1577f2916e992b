/*
 * Turns the three HTTP date forms into a system_clock time point, and turns Retry-After values
 * into a wait. ParseHttpDate picks the form by where the first comma lies: at index 3, somewhere
 * else, or nowhere. It then drives one Reader through that form's fixed run of names, digits and
 * literals. The Reader latches its first failure, so the run goes to its end unchecked and is
 * judged once by Ok and AtEnd. Make checks the fields against the calendar and counts seconds from
 * the epoch. RetryAfterDelay tries plain delay-seconds first and falls back to the date parser.
 */
#include "web/site/HttpDate.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

// Index 0 is Monday. The weekday a date names is only matched against this list, never compared
// with the day the date falls on.
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
// Indices 0 to 11. Make takes them as a 0-based month and adds one for DaysFromCivil.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the text left to right; each step fails the whole date once one has failed.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_at == m_text.size(); }

    // An exact, case-sensitive byte match. After any failure m_at stays where it was and every
    // later step does nothing.
    void Literal(std::string_view word) {
        if (m_ok && m_text.substr(m_at, word.size()) == word)
            m_at += word.size();
        else
            m_ok = false;
    }

    // One of the names, whole; its index.
    template <std::size_t N>
    int Name(const std::array<std::string_view, N>& names) {
        if (!m_ok)
            return -1;
        // The whole run of letters is read before comparing, so a name matches only whole. For
        // example, "Sunday" against kDays reads six letters and fails rather than matching "Sun"
        // as a prefix.
        std::size_t end = m_at;
        while (end < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[end])))
            ++end;
        const std::string_view word = m_text.substr(m_at, end - m_at);
        for (std::size_t i = 0; i < N; ++i) {
            if (word == names[i]) {
                m_at = end;
                return static_cast<int>(i);
            }
        }
        m_ok = false;
        return -1;
    }

    // Exactly `digits` digits.
    int Number(std::size_t digits) {
        // At most four digits are ever asked for, so value stays below 10000 and cannot overflow.
        // A sign or a blank fails.
        int value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            if (!m_ok || m_at >= m_text.size() || !std::isdigit(static_cast<unsigned char>(m_text[m_at]))) {
                m_ok = false;
                return 0;
            }
            value = value * 10 + (m_text[m_at++] - '0');
        }
        return value;
    }

    // asctime's day: two digits, or a blank and one.
    int Day() {
        // asctime pads a one-digit day with a blank. In "Nov  6" the caller's Literal(" ") takes
        // the first blank, this step takes the second, and one digit follows.
        if (m_ok && m_at < m_text.size() && m_text[m_at] == ' ') {
            ++m_at;
            return Number(1);
        }
        return Number(2);
    }

    struct Clock {
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    Clock TimeOfDay() {
        Clock clock;
        clock.hour = Number(2);
        Literal(":");
        clock.minute = Number(2);
        Literal(":");
        clock.second = Number(2);
        return clock;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// The Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month is 0-based here, so 1 is February. Make's range check runs first, so the table is never
// indexed out of range.
int DaysIn(int month, int year) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && IsLeap(year) ? 29 : kDaysIn[month];
}

// Days from 1970-01-01 to the date (Howard Hinnant's days_from_civil).
long long DaysFromCivil(int year, int month, int day) {
    // month is 1-based here. Years are shifted to start in March, which puts the leap day last,
    // and eras are 400-year cycles of 146097 days. Worked through for 1970-01-01: year becomes
    // 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 584388 + 135080 - 719468
    // gives 0.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The checks run in this order so that DaysIn only ever sees a valid month. Negative fields cannot
// reach here because Number reads digits only. Second 60 passes the check and is clamped, so
// 23:59:60 counts as 23:59:59.
std::optional<std::chrono::system_clock::time_point> Make(int year, int month, int day, Reader::Clock clock) {
    // Leap seconds are read as the minute's last second.
    if (month < 0 || month > 11 || day < 1 || day > DaysIn(month, year) || clock.hour > 23 ||
        clock.minute > 59 || clock.second > 60)
        return std::nullopt;
    const long long days = DaysFromCivil(year, month + 1, day);
    const long long seconds =
        days * 86400 + clock.hour * 3600 + clock.minute * 60 + std::min(clock.second, 59);
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// The current UTC year, which fixes the century of the RFC 850 form's two-digit years.
int YearNow(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts.tm_year + 1900;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseHttpDate(
    const std::string& text, std::chrono::system_clock::time_point now) {
    const std::string_view date = text;
    // The IMF-fixdate has its comma right after a three-letter day. The RFC 850 form has it after
    // a longer name. The asctime form has no comma at all.
    const std::size_t comma = date.find(',');
    if (comma == 3) {
        // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
        Reader r(date);
        r.Name(kDays);
        r.Literal(", ");
        const int day = r.Number(2);
        r.Literal(" ");
        const int month = r.Name(kMonths);
        r.Literal(" ");
        const int year = r.Number(4);
        r.Literal(" ");
        const Reader::Clock clock = r.TimeOfDay();
        // The zone must be written exactly " GMT". Any other zone, or trailing text, fails.
        r.Literal(" GMT");
        if (!r.Ok() || !r.AtEnd())
            return std::nullopt;
        return Make(year, month, day, clock);
    }
    if (comma != std::string_view::npos) {
        // rfc850-date: Sunday, 06-Nov-94 08:49:37 GMT
        Reader r(date);
        r.Name(kLongDays);
        r.Literal(", ");
        const int day = r.Number(2);
        r.Literal("-");
        const int month = r.Name(kMonths);
        r.Literal("-");
        const int shortYear = r.Number(2);
        r.Literal(" ");
        const Reader::Clock clock = r.TimeOfDay();
        r.Literal(" GMT");
        if (!r.Ok() || !r.AtEnd())
            return std::nullopt;
        const int current = YearNow(now);
        // Example with now in 2025: "94" gives 2094, which is past 2075, so the year becomes 1994.
        // "30" gives 2030, which is kept.
        int year = current - current % 100 + shortYear;
        if (year > current + 50)
            year -= 100;
        return Make(year, month, day, clock);
    }
    // asctime-date: Sun Nov  6 08:49:37 1994
    Reader r(date);
    r.Name(kDays);
    r.Literal(" ");
    const int month = r.Name(kMonths);
    r.Literal(" ");
    const int day = r.Day();
    r.Literal(" ");
    const Reader::Clock clock = r.TimeOfDay();
    r.Literal(" ");
    const int year = r.Number(4);
    if (!r.Ok() || !r.AtEnd())
        return std::nullopt;
    return Make(year, month, day, clock);
}

std::optional<std::chrono::milliseconds> RetryAfterDelay(const std::string& value,
                                                         std::chrono::system_clock::time_point now) {
    // Digits only means delay-seconds. "+5" or " 5" go on to the date parser and fail there.
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
        // Nine digits at most keep atoll and the multiplication by 1000 far inside long long.
        if (value.size() > 9)
            return std::nullopt;
        return std::chrono::milliseconds(std::atoll(value.c_str()) * 1000);
    }
    const std::optional<std::chrono::system_clock::time_point> when = ParseHttpDate(value, now);
    if (!when)
        return std::nullopt;
    // A date already past gives zero, never a negative wait. With the default now, the result is
    // measured from the system clock at the call.
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*when - now),
                    std::chrono::milliseconds(0));
}

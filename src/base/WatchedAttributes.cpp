/*
 * Turns an attribute list into a bit set, compares two files' attributes under that set and writes
 * the differences as texts. kNames fixes the order that Text writes the names in, that Lookup
 * searches and that changes are reported in. ValueText and Differs each handle one attribute, and
 * CompareAttributes joins them, stopping at a type change. The owner, group, mode and time texts
 * also serve on their own.
 */
#include "base/WatchedAttributes.h"

#include <grp.h>
#include <pwd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace {
// Pairs an attribute's bit with its word, which is used both in the list text and as the change's
// name.
struct Named {
    Attribute attribute;
    const char* name;
};
// The fixed order of the texts and of the findings.
constexpr std::array<Named, 10> kNames{{{Attribute::Type, "type"},
                                        {Attribute::Target, "target"},
                                        {Attribute::Mode, "mode"},
                                        {Attribute::Owner, "owner"},
                                        {Attribute::Group, "group"},
                                        {Attribute::Caps, "caps"},
                                        {Attribute::Inode, "inode"},
                                        {Attribute::Links, "links"},
                                        {Attribute::Mtime, "mtime"},
                                        {Attribute::Ctime, "ctime"}}};

// Searches the ten names in turn; the match is exact and case-sensitive, so "Mode" is unknown. On
// success bit is the attribute's one bit, for example 2 for "mode".
bool Lookup(std::string_view name, unsigned& bit) {
    for (const Named& named : kNames)
        if (name == named.name) {
            bit = static_cast<unsigned>(named.attribute);
            return true;
        }
    return false;
}

// Each byte gives two lower-case digits, high half first, so the bytes 0x01 0xa0 give "01a0". An
// empty value gives "none" rather than an empty text.
std::string HexText(const std::string& bytes) {
    if (bytes.empty())
        return "none";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The switch covers every enumerator; the empty text after it is returned only for a value outside
// them.
std::string ValueText(Attribute attribute, const FileAttributes& a) {
    switch (attribute) {
        case Attribute::Type:
            return FileKindName(a.kind);
        case Attribute::Mode:
            return ModeText(a.mode);
        case Attribute::Owner:
            return OwnerText(a.owner);
        case Attribute::Group:
            return GroupText(a.group);
        case Attribute::Target:
            return a.target;
        case Attribute::Caps:
            return HexText(a.caps);
        case Attribute::Mtime:
            return TimeText(a.mtime);
        case Attribute::Ctime:
            return TimeText(a.ctime);
        case Attribute::Inode:
            return std::to_string(a.inode);
        case Attribute::Links:
            return std::to_string(a.links);
    }
    return {};
}

// Compares the raw fields, not their texts, so two different uids that map to the same user name
// still differ.
bool Differs(Attribute attribute, const FileAttributes& a, const FileAttributes& b) {
    switch (attribute) {
        case Attribute::Type:
            return a.kind != b.kind;
        case Attribute::Mode:
            return a.mode != b.mode;
        case Attribute::Owner:
            return a.owner != b.owner;
        case Attribute::Group:
            return a.group != b.group;
        case Attribute::Target:
            return a.target != b.target;
        case Attribute::Caps:
            return a.caps != b.caps;
        case Attribute::Mtime:
            return a.mtime != b.mtime;
        case Attribute::Ctime:
            return a.ctime != b.ctime;
        case Attribute::Inode:
            return a.inode != b.inode;
        case Attribute::Links:
            return a.links != b.links;
    }
    return false;
}
}  // namespace

// Inode, links, mtime and ctime stay off; the six bits set add up to 63.
WatchedAttributes WatchedAttributes::Default() {
    WatchedAttributes watched;
    for (const Attribute a : {Attribute::Type, Attribute::Mode, Attribute::Owner, Attribute::Group,
                              Attribute::Target, Attribute::Caps})
        watched.m_bits |= static_cast<unsigned>(a);
    return watched;
}

Result<WatchedAttributes, std::string> WatchedAttributes::Parse(const std::string& text,
                                                                const WatchedAttributes& base) {
    // named collects plain names starting from nothing, and changed applies the signed ones to
    // base; the form used decides which one is returned.
    WatchedAttributes named;
    WatchedAttributes changed = base;
    bool signs = false;
    bool plain = false;
    // Splits on commas by hand, so an empty text, a leading or trailing comma, or ",," yields an
    // empty word and is refused.
    std::string_view rest = text;
    while (true) {
        const auto comma = rest.find(',');
        std::string_view word = rest.substr(0, comma);
        if (word.empty())
            return MakeUnexpected(std::string("an empty name in the attribute list"));
        // A sign is taken only at the front; "+" alone leaves an empty word, which Lookup refuses
        // as an unknown attribute.
        const char sign = word.front() == '+' || word.front() == '-' ? word.front() : '\0';
        if (sign != '\0')
            word.remove_prefix(1);
        unsigned bit = 0;
        if (!Lookup(word, bit))
            return MakeUnexpected("unknown attribute \"" + std::string(word) +
                                  "\" (type, mode, owner, group, target, caps, inode, links, mtime, ctime)");
        (sign != '\0' ? signs : plain) = true;
        // Signed words apply in order, so "+mode,-mode" removes mode and "-mode,+mode" keeps it.
        // From the default 63, "+mtime,-caps" gives 63|64 = 127, then 127 & ~32 = 95. Plain names
        // ignore base: "type,mode" gives 1|2 = 3, and a repeated name changes nothing.
        if (sign == '-')
            changed.m_bits &= ~bit;
        else
            (sign == '+' ? changed : named).m_bits |= bit;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // The mix is refused only after the loop, so an unknown name anywhere in the list is reported
    // in its place.
    if (signs && plain)
        return MakeUnexpected(std::string("give either names or +name and -name, not both"));
    return signs ? changed : named;
}

// Walks kNames, so the order Parse read does not matter: "mode,type" comes back as "type,mode". An
// empty set gives an empty text.
std::string WatchedAttributes::Text() const {
    std::string text;
    for (const Named& named : kNames) {
        if (!Has(named.attribute))
            continue;
        if (!text.empty())
            text += ',';
        text += named.name;
    }
    return text;
}

// Each watched attribute that differs adds its before and after texts, in kNames order.
std::vector<AttributeChange> CompareAttributes(const FileAttributes& before, const FileAttributes& now,
                                               const WatchedAttributes& watched) {
    std::vector<AttributeChange> changes;
    for (const Named& named : kNames) {
        if (!watched.Has(named.attribute) || !Differs(named.attribute, before, now))
            continue;
        changes.push_back({named.attribute, named.name, ValueText(named.attribute, before),
                           ValueText(named.attribute, now)});
        // Type is first in kNames, so when it is watched and differs, the break leaves it as the
        // only change.
        if (named.attribute == Attribute::Type) {
            // The new kind's target goes with the type change, for "now a symbolic link to T".
            changes.back().newValue = FileKindName(now.kind);
            if (now.kind == FileKind::Link)
                changes.back().newValue += std::string(" to ") + now.target;
            break;
        }
    }
    return changes;
}

// Type, Target, Caps and Links get their own wording; the rest use the attribute's word, as in
// "mode 0755 -> 4755".
std::string AttributeChangeText(const AttributeChange& change) {
    switch (change.attribute) {
        case Attribute::Type:
            return "now a " + change.newValue;
        case Attribute::Target:
            return "link target " + change.oldValue + " -> " + change.newValue;
        case Attribute::Caps:
            return "capabilities " + change.oldValue + " -> " + change.newValue;
        case Attribute::Links:
            return "hard links " + change.oldValue + " -> " + change.newValue;
        default:
            return change.name + " " + change.oldValue + " -> " + change.newValue;
    }
}

// Looks the name up with the reentrant call. If the uid has no entry, or the lookup fails (also
// with ERANGE when the entry does not fit the 1024-byte buffer), the number is returned instead,
// for example "1001".
std::string OwnerText(std::uint32_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 1024> buffer{};
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

// Same as OwnerText for groups: the group's name, or the gid as a number when the lookup finds
// nothing or fails.
std::string GroupText(std::uint32_t gid) {
    group entry{};
    group* found = nullptr;
    std::array<char, 1024> buffer{};
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(gid);
}

// Keeps only the permission and special bits and prints at least four octal digits: 0100755 gives
// "0755", and 04755 gives "4755".
std::string ModeText(std::uint32_t mode) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04o", mode & 07777u);
    return text.data();
}

// Splits nanoseconds since the epoch into seconds and a nine-digit fraction: 1500000000250000000
// gives "2017-07-14T02:40:00.250000000Z".
std::string TimeText(std::int64_t nanoseconds) {
    const std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1000000000);
    const auto fraction = static_cast<long>(nanoseconds % 1000000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 48> text{};
    const std::size_t n = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    // The fraction is written right after the strftime text, at the length n that strftime
    // returned.
    std::snprintf(text.data() + n, text.size() - n, ".%09ldZ", fraction);
    return text.data();
}

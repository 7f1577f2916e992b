#pragma once

#include <string>
#include <vector>

#include "base/FileAttributes.h"
#include "base/Result.h"

// The attributes a scan compares; the journal keeps them all whatever is watched.
enum class Attribute : unsigned {
    Type = 1,
    Mode = 2,
    Owner = 4,
    Group = 8,
    Target = 16,
    Caps = 32,
    Mtime = 64,
    Ctime = 128,
    Inode = 256,
    Links = 512,
};

class WatchedAttributes {
public:
    // type,mode,owner,group,target,caps: what changes on purpose; times change on every write.
    static WatchedAttributes Default();

    // "type,mode" names the set; "+mtime" or "-caps" add to or take from base. An unknown name
    // or a list that mixes the two forms is refused with the cause.
    static Result<WatchedAttributes, std::string> Parse(const std::string& text,
                                                        const WatchedAttributes& base);

    bool Has(Attribute attribute) const { return (m_bits & static_cast<unsigned>(attribute)) != 0; }
    // The names in the fixed order, comma-separated: what the list keeps.
    std::string Text() const;

    bool operator==(const WatchedAttributes&) const = default;

private:
    unsigned m_bits = 0;
};

// One attribute of a row that differs from what the journal held.
struct AttributeChange {
    Attribute attribute = Attribute::Type;
    std::string name;  // "type", "mode", "owner", ... (the option's word)
    std::string oldValue;
    std::string newValue;
};

// The watched attributes that differ, in the fixed order. A changed type says it alone: the
// other attributes then belong to another kind of entry. A link's target is told by the type
// change when it became a link.
std::vector<AttributeChange> CompareAttributes(const FileAttributes& before, const FileAttributes& now,
                                               const WatchedAttributes& watched);

// The text in brackets after the path: "mode 0755 -> 4755", "now a symbolic link to T",
// "link target A -> B", "owner root -> bob".
std::string AttributeChangeText(const AttributeChange& change);

// The values as the texts show them: the user's name or number, "0755", a time in UTC
// ("2026-12-14T01:48:11.250000000Z"), the capability's bytes in hex or "none".
std::string OwnerText(std::uint32_t uid);
std::string GroupText(std::uint32_t gid);
std::string ModeText(std::uint32_t mode);
std::string TimeText(std::int64_t nanoseconds);

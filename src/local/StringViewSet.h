#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// A set of views into text that lives elsewhere, built once and then asked many times: open
// addressing over one array of (key number, hash) pairs. An insert allocates nothing and a
// look-up reads one or two neighbouring slots and compares a text only when the hash matches,
// where a node-based set follows a pointer per look-up and allocates a node per key.
class StringViewSet {
public:
    explicit StringViewSet(std::size_t expected = 0) {
        m_keys.reserve(expected);
        Resize(SlotsFor(expected));
    }

    void Insert(std::string_view key) {
        if (SlotsFor(m_keys.size() + 1) > m_slots.size())
            Resize(SlotsFor(m_keys.size() + 1));
        m_keys.push_back(key);
        Place(static_cast<std::uint32_t>(m_keys.size() - 1), Hash(key));
    }

    bool Contains(std::string_view key) const { return Find(key) != kNotFound; }

    // The number of the key as inserted (counting from 0), or kNotFound. For a key inserted more
    // than once, one of its numbers.
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    std::size_t Find(std::string_view key) const {
        const std::size_t hash = Hash(key);
        const auto check = static_cast<std::uint32_t>(hash);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.key == kEmpty)
                return kNotFound;
            if (slot.check == check && m_keys[slot.key] == key)
                return slot.key;
        }
    }

private:
    struct Slot {
        std::uint32_t key;    // index into m_keys, kEmpty for a free slot
        std::uint32_t check;  // the low half of the key's hash
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    static std::size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    // At most half the slots in use keeps the runs of taken slots short.
    static std::size_t SlotsFor(std::size_t keys) {
        std::size_t slots = 16;
        while (slots < keys * 2)
            slots *= 2;
        return slots;
    }

    void Resize(std::size_t slots) {
        m_slots.assign(slots, Slot{kEmpty, 0});
        m_mask = slots - 1;
        for (std::uint32_t k = 0; k < m_keys.size(); ++k)
            Place(k, Hash(m_keys[k]));
    }

    void Place(std::uint32_t key, std::size_t hash) {
        std::size_t i = hash & m_mask;
        while (m_slots[i].key != kEmpty)
            i = (i + 1) & m_mask;
        m_slots[i] = Slot{key, static_cast<std::uint32_t>(hash)};
    }

    std::vector<std::string_view> m_keys;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

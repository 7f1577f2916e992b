#pragma once

#include <vector>

class CEventSocket;

// Which socket object owns which handle (a socket or a host look-up). Slots are kept in order; a
// freed slot holds -1 and no owner and is the first to be reused, a handle already present is
// never added twice, and the slot count only grows while the registry is in use.
class HandleRegistry {
public:
    struct Slot {
        int handle = -1;
        CEventSocket* owner = nullptr;
    };

    void Add(int handle, CEventSocket* owner);
    void Remove(int handle);
    // Points the handle's slot at another owner (an accepted connection changing hands).
    void SetOwner(int handle, CEventSocket* owner);
    CEventSocket* Owner(int handle) const;
    bool Contains(int handle) const { return Owner(handle) != nullptr; }

    // Number of slots in use or freed since the last Reset.
    int Count() const { return static_cast<int>(m_slots.size()); }
    const std::vector<Slot>& Slots() const { return m_slots; }
    void Reset() { m_slots.clear(); }

private:
    std::vector<Slot> m_slots;
};

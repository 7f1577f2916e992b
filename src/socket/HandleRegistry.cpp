/*
 * Keeps the handle-to-owner table as a flat vector that each operation scans from front to back,
 * so every call costs one pass over all slots.
 */
#include "socket/HandleRegistry.h"

void HandleRegistry::Add(int handle, CEventSocket* owner) {
    // A -1 handle is never stored because -1 marks a free slot. The first freed slot is reused
    // before the vector grows.
    if (handle == -1 || Contains(handle))
        return;
    for (Slot& slot : m_slots) {
        if (slot.handle == -1) {
            slot = {handle, owner};
            return;
        }
    }
    m_slots.push_back({handle, owner});
}

void HandleRegistry::Remove(int handle) {
    for (Slot& slot : m_slots) {
        if (slot.handle == handle)
            slot = {};
    }
}

void HandleRegistry::SetOwner(int handle, CEventSocket* owner) {
    for (Slot& slot : m_slots) {
        if (slot.handle == handle)
            slot.owner = owner;
    }
}

CEventSocket* HandleRegistry::Owner(int handle) const {
    if (handle == -1)
        return nullptr;
    for (const Slot& slot : m_slots) {
        if (slot.handle == handle)
            return slot.owner;
    }
    return nullptr;
}

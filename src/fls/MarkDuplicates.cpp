#include "fls/MarkDuplicates.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

int MarkDuplicates(std::vector<std::string>& list, int count, const RunContext& context) {
    const std::size_t n = std::min(list.size(), static_cast<std::size_t>(std::max(count, 0)));
    // Views into the kept entries stay valid: only later entries are changed, never the kept ones.
    std::unordered_set<std::string_view> seen;
    seen.reserve(n);
    int removed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!list[i].empty() && !seen.insert(std::string_view(list[i])).second) {
            list[i].clear();
            ++removed;
        }
        context.Yield();
    }
    return removed;
}

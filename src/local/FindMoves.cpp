#include "local/FindMoves.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/FileSize.h"
#include "base/PlainText.h"
#include "fls/FlsRowRules.h"
#include "local/OrderedDigests.h"
#include "local/RowPath.h"
#include "local/WalkFolder.h"

namespace {
constexpr std::size_t kDvxnLength = 32;

// A size and a DVXN the row's file was measured with: no marker, and more than no bytes.
bool Measured(std::string_view size, std::string_view dvxn) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    return !size.empty() && size != "0" && std::all_of(size.begin(), size.end(), digit) &&
           dvxn.size() == kDvxnLength && std::all_of(dvxn.begin(), dvxn.end(), hex);
}

// Only a file that is not there can have moved; one that cannot be read is still where it was.
bool Gone(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

MoveFinder::MoveFinder(const FlsTable& table, int rows, const std::string& baseFolder, bool scanned) {
    // Type 2 rows hold whole paths, as the scan reads them.
    const std::string base = table.FlsType == 3 ? WithTrailingSlash(baseFolder) : std::string();
    const bool copies = table.OldSizeAtLoad.size() >= static_cast<std::size_t>(rows) &&
                        table.OldDvxnAtLoad.size() >= static_cast<std::size_t>(rows);
    for (int i = 0; i < rows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        const std::string_view item = table.Item[r];
        if (item.empty() || IsCommentItem(item) || (scanned && table.OldSize[r] != kErrorMarker))
            continue;
        // The previous scan's values, or, when that scan found the file gone already, those
        // of the scan before: a moved row keeps them there for as long as it is not followed.
        Missing missing{i, {}, std::string(table.NewSize[r]), std::string(table.NewDvxn[r])};
        if (!Measured(missing.size, missing.dvxn)) {
            const std::string_view size = copies ? table.OldSizeAtLoad[r] : table.OldSize[r];
            const std::string_view dvxn = copies ? table.OldDvxnAtLoad[r] : table.OldDvxn[r];
            if (!Measured(size, dvxn))
                continue;
            missing.size = size;
            missing.dvxn = dvxn;
        }
        missing.path = RowPath(base, item, table.FlsType);
        if (!Gone(missing.path))
            continue;
        m_bySize[missing.size].push_back(m_missing.size());
        m_missing.push_back(std::move(missing));
    }
}

bool MoveFinder::TakeCandidate(const std::string& path) {
    if (m_missing.empty() || CannotBeStored(path))
        return false;
    if (m_bySize.find(std::to_string(FileSize64(path))) == m_bySize.end())
        return false;
    m_candidates.push_back(path);
    return true;
}

std::vector<MovedFile> MoveFinder::Pair(const RunContext& context) {
    const int count = static_cast<int>(m_candidates.size());
    // For each candidate the missing rows it matches, and for each missing row how many match it.
    std::vector<std::vector<std::size_t>> matches(m_candidates.size());
    std::vector<int> matchedBy(m_missing.size(), 0);
    {
        OrderedDigests measured(context, count, [this](int i) -> std::optional<std::string> {
            return m_candidates[static_cast<std::size_t>(i)];
        });
        for (int i = 0; i < count; ++i) {
            const auto c = static_cast<std::size_t>(i);
            const std::string size = measured.Size(i);
            const auto group = m_bySize.find(size);
            // Measured anyway: the rows are asked in order, and a changed size simply matches no row.
            const std::string dvxn = measured.Dvxn(nullptr);
            if (context.StopRequested()) {
                m_stopped = true;
                return {};
            }
            if (group == m_bySize.end() || dvxn.empty())
                continue;
            for (std::size_t index : group->second)
                if (m_missing[index].dvxn == dvxn) {
                    matches[c].push_back(index);
                    ++matchedBy[index];
                }
        }
    }
    std::vector<MovedFile> moves;
    for (std::size_t c = 0; c < m_candidates.size(); ++c) {
        if (matches[c].size() != 1 || matchedBy[matches[c].front()] != 1)
            continue;
        const Missing& row = m_missing[matches[c].front()];
        moves.push_back({row.row, row.path, m_candidates[c], row.size, row.dvxn});
    }
    return moves;
}

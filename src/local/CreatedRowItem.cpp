/*
 * Joins prefix and path, adding "./" when the result reads as a comment.
 */
#include "local/CreatedRowItem.h"

#include "base/FlsTable.h"

std::string LocalRowItem(const std::string& prefix, const std::string& relativePath) {
    std::string item = prefix + relativePath;
    if (IsCommentItem(item))
        item.insert(0, "./");
    return item;
}

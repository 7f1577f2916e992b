// libFuzzer target: the multi-buffer MD5 against OpenSSL's on messages and lane mixes the input
// chooses. Input: a list of messages, each three bytes (its length, up to 64 KiB + 255, and how
// many of the following bytes cut it into parts) then those cut bytes; every message's bytes are
// the whole input repeated from an offset of its own. Each path the processor runs hashes all of
// them at once and each digest must equal OpenSSL's; then the equal-length stream hashes every
// lane's first whole blocks in input-chosen slices. Any difference or missing digest aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "local/Md5LaneStream.h"
#include "local/Md5Lanes.h"
#include "local/Md5Method.h"
#include "local/Md5Path.h"

namespace {
void Check(bool condition) {
    if (!condition)
        std::abort();
}

struct Message {
    std::string bytes;
    std::vector<std::size_t> ends;  // where each part but the last ends

    std::vector<Md5Part> Parts() const {
        std::vector<Md5Part> parts;
        std::size_t from = 0;
        for (const std::size_t to : ends) {
            parts.push_back({bytes.data() + from, to - from});
            from = to;
        }
        parts.push_back({bytes.data() + from, bytes.size() - from});
        return parts;
    }
};

std::vector<Message> Messages(const std::uint8_t* data, std::size_t size) {
    std::vector<Message> messages;
    std::size_t at = 0;
    while (at + 3 <= size && messages.size() < 64) {
        const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
        const std::size_t cuts = std::min<std::size_t>(data[at + 2] % 8, size - at - 3);
        Message m;
        m.bytes.resize(length + (data[at] & 1) * 255);
        for (std::size_t i = 0; i < m.bytes.size(); ++i)
            m.bytes[i] = static_cast<char>(data[(at + i) % size] + i / size);
        std::size_t from = 0;
        for (std::size_t c = 0; c < cuts; ++c) {
            // Each cut byte is the next part's length, so parts shorter than a block are common.
            from = std::min(m.bytes.size(), from + data[at + 3 + c]);
            m.ends.push_back(from);
        }
        messages.push_back(std::move(m));
        at += 3 + cuts;
    }
    return messages;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Md5Method md5 = Md5Method::Shared();
    Check(static_cast<bool>(md5));
    const std::vector<Message> messages = Messages(data, size);
    std::vector<std::string> expected;
    for (const Message& m : messages) {
        char hex[Md5Method::kHexLength];
        Check(md5.LowerHexInto(m.bytes.data(), m.bytes.size(), hex));
        expected.emplace_back(hex, sizeof hex);
    }
    for (const Md5Path path : {Md5Path::OpenSsl, Md5Path::Avx2, Md5Path::Avx512}) {
        if (!Md5PathSupported(path))
            continue;
        Md5Lanes lanes(md5, path);
        for (std::size_t tag = 0; tag < messages.size(); ++tag) {
            const std::vector<Md5Part> parts = messages[tag].Parts();
            lanes.Add(tag, parts.data(), parts.size());
        }
        std::vector<int> seen(messages.size(), 0);
        lanes.Run([&](std::size_t tag, const unsigned char* digest) {
            Check(tag < messages.size() && digest != nullptr && seen[tag]++ == 0);
            char hex[Md5Method::kHexLength];
            Md5LowerHex(digest, hex);
            Check(std::memcmp(hex, expected[tag].data(), sizeof hex) == 0);
        });
        for (const int once : seen)
            Check(once == 1);
    }
    // Md5LaneStream: every lane a message's first whole blocks, all of one length, fed in slices
    // of whole blocks that the first message's cuts choose.
    if (messages.empty())
        return 0;
    const std::size_t length = messages[0].bytes.size() / 64 * 64;
    for (const Md5Path path : {Md5Path::Avx2, Md5Path::Avx512}) {
        if (!Md5LaneStream::Runs(path))
            continue;
        Md5LaneStream stream(path);
        std::vector<std::string> lanes;
        for (int lane = 0; lane < stream.Width(); ++lane)
            lanes.push_back(messages[static_cast<std::size_t>(lane) % messages.size()].bytes);
        for (std::string& lane : lanes)
            lane.resize(std::max(lane.size(), length), '\x5a');
        std::size_t at = 0;
        for (std::size_t cut = 0; at < length; ++cut) {
            const std::size_t slice =
                cut < messages[0].ends.size() ? (messages[0].ends[cut] / 64 + 1) * 64 : length;
            const std::size_t bytes = std::min(slice, length - at);
            const unsigned char* slices[16];
            for (int lane = 0; lane < stream.Width(); ++lane)
                slices[lane] =
                    reinterpret_cast<const unsigned char*>(lanes[static_cast<std::size_t>(lane)].data()) + at;
            stream.Feed(slices, bytes);
            at += bytes;
        }
        unsigned char digests[16 * 16];
        stream.Finish(length, digests);
        for (int lane = 0; lane < stream.Width(); ++lane) {
            char hex[Md5Method::kHexLength];
            char expected[Md5Method::kHexLength];
            Md5LowerHex(digests + 16 * lane, hex);
            Check(md5.LowerHexInto(lanes[static_cast<std::size_t>(lane)].data(), length, expected));
            Check(std::memcmp(hex, expected, sizeof hex) == 0);
        }
    }
    return 0;
}

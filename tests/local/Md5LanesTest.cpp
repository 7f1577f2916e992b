#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Md5Paths.h"
#include "local/Digest.h"
#include "local/DigestIo.h"
#include "local/Md5LaneStream.h"
#include "local/Md5Lanes.h"
#include "local/Md5Path.h"
#include "support/TempDir.h"

namespace {

// Bytes that differ from block to block and from lane to lane.
std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

std::string Reference(const std::string& bytes) {
    return Lowercase(Md5Hex(bytes.data(), bytes.size()));
}

std::string Hex(const unsigned char* digest) {
    char text[32];
    Md5LowerHex(digest, text);
    return std::string(text, sizeof text);
}

// Runs the lanes over the messages, each cut into parts at the given offsets, and gives every
// tag's digest; a tag handed back twice fails.
std::map<std::size_t, std::string> HashAll(Md5Lanes& lanes, const std::vector<std::string>& messages,
                                           const std::vector<std::size_t>& cuts = {}) {
    for (std::size_t tag = 0; tag < messages.size(); ++tag) {
        const std::string& m = messages[tag];
        std::vector<Md5Part> parts;
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            const std::size_t to = std::min(cut, m.size());
            if (to < from)
                continue;
            parts.push_back({m.data() + from, to - from});
            from = to;
        }
        parts.push_back({m.data() + from, m.size() - from});
        lanes.Add(tag, parts.data(), parts.size());
    }
    std::map<std::size_t, std::string> digests;
    lanes.Run([&](std::size_t tag, const unsigned char* digest) {
        EXPECT_NE(digest, nullptr);
        EXPECT_TRUE(digests.emplace(tag, digest ? Hex(digest) : "").second) << "tag " << tag << " twice";
    });
    return digests;
}

void ExpectMatchesOpenSsl(Md5Lanes& lanes, const std::vector<std::string>& messages,
                          const std::vector<std::size_t>& cuts = {}) {
    const std::map<std::size_t, std::string> digests = HashAll(lanes, messages, cuts);
    ASSERT_EQ(digests.size(), messages.size());
    for (std::size_t tag = 0; tag < messages.size(); ++tag)
        EXPECT_EQ(digests.at(tag), Reference(messages[tag]))
            << Md5PathName(lanes.Path()) << ": message " << tag << " of " << messages[tag].size() << " bytes";
}

class Md5LanesTest : public ::testing::TestWithParam<Md5Path> {
protected:
    Md5Method m_md5 = Md5Method::Shared();
    Md5Lanes m_lanes{m_md5, GetParam()};
};

}  // namespace

TEST_P(Md5LanesTest, RunsThePathAskedForWithItsWidth) {
    EXPECT_EQ(m_lanes.Path(), GetParam());
    EXPECT_EQ(m_lanes.Width(), Md5PathLanes(GetParam()));
}

// Every length up to 1,100 bytes, all queued at once: lanes of unequal lengths finish and take
// the next message while the others go on.
TEST_P(Md5LanesTest, EveryShortLength) {
    std::vector<std::string> messages;
    for (std::size_t size = 0; size <= 1100; ++size)
        messages.push_back(Bytes(size, static_cast<unsigned>(size)));
    ExpectMatchesOpenSsl(m_lanes, messages);
}

TEST_P(Md5LanesTest, AroundEveryMultipleOf64AndOfAMillion) {
    std::vector<std::string> messages;
    for (std::size_t block = 1; block <= 80; ++block)
        for (const std::size_t size :
             {64 * block - 9, 64 * block - 8, 64 * block - 1, 64 * block, 64 * block + 1})
            messages.push_back(Bytes(size, static_cast<unsigned>(messages.size())));
    for (const std::size_t size : {999'935u, 999'936u, 999'999u, 1'000'000u, 1'000'001u, 1'000'064u})
        messages.push_back(Bytes(size, static_cast<unsigned>(size)));
    ExpectMatchesOpenSsl(m_lanes, messages);
}

// One long message among many short ones: the short ones come and go in the other lanes while it
// runs, and it ends alone.
TEST_P(Md5LanesTest, LanesRefilledWhileALongMessageRuns) {
    std::vector<std::string> messages{Bytes(300'000, 1)};
    for (unsigned i = 0; i < 200; ++i)
        messages.push_back(Bytes(i * 37 % 700, i + 2));
    messages.push_back(Bytes(130'000, 999));
    ExpectMatchesOpenSsl(m_lanes, messages);
}

TEST_P(Md5LanesTest, OneMessageAloneAndNone) {
    ExpectMatchesOpenSsl(m_lanes, {Bytes(5000, 7)});
    ExpectMatchesOpenSsl(m_lanes, {""});
    EXPECT_TRUE(HashAll(m_lanes, {}).empty());
}

// A message in several parts is the message of their bytes in a row, wherever the cuts fall: in
// a block, at its edge, empty parts, parts shorter than a block, at the end.
TEST_P(Md5LanesTest, MessagesInParts) {
    std::vector<std::string> messages;
    for (std::size_t size = 0; size < 400; size += 13)
        messages.push_back(Bytes(size, static_cast<unsigned>(size)));
    messages.push_back(Bytes(100'000, 3));
    for (const std::vector<std::size_t>& cuts : std::vector<std::vector<std::size_t>>{
             {0}, {1}, {63, 64, 65}, {64, 128}, {10, 10, 20, 130}, {55, 56, 57, 119, 120}, {5, 99'990}})
        ExpectMatchesOpenSsl(m_lanes, messages, cuts);
}

// Messages of one length fed a slice of every lane at a time, slices of any whole-block size.
TEST_P(Md5LanesTest, StreamOfEqualLengths) {
    if (!Md5LaneStream::Runs(GetParam()))
        GTEST_SKIP() << "OpenSSL hashes one message at a time";
    for (const std::size_t length : {std::size_t{0}, std::size_t{64}, std::size_t{64 * 300}}) {
        Md5LaneStream stream(GetParam());
        std::vector<std::string> messages;
        for (int lane = 0; lane < stream.Width(); ++lane)
            messages.push_back(Bytes(length, static_cast<unsigned>(lane + length)));
        for (std::size_t at = 0, slice = 64; at < length;
             at += slice, slice = std::min(slice * 2, length - at)) {
            const unsigned char* slices[16];
            for (int lane = 0; lane < stream.Width(); ++lane)
                slices[lane] = reinterpret_cast<const unsigned char*>(messages[lane].data()) + at;
            stream.Feed(slices, std::min(slice, length - at));
        }
        unsigned char digests[16 * 16];
        stream.Finish(length, digests);
        for (int lane = 0; lane < stream.Width(); ++lane)
            EXPECT_EQ(Hex(digests + 16 * lane), Reference(messages[lane]))
                << length << " bytes, lane " << lane;
    }
}

// The worked values made in the lanes themselves: the blocks, then each step of the chain (a file
// of a few blocks is hashed by OpenSSL in the digests, where one or two lanes would be slower).
TEST_P(Md5LanesTest, DvxnWorkedValuesInTheLanes) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "EC0405C5AEF93E771CD80E0DB180B88B"},
        {std::string(1'000'001, '\0'), "60E2755FF429B5F59ED8E50AF6B2579F"},
    };
    for (const auto& [bytes, dvxn] : cases) {
        std::vector<std::string> blocks;
        for (std::size_t at = 0; at < bytes.size(); at += 1'000'000)
            blocks.push_back(bytes.substr(at, 1'000'000));
        const std::map<std::size_t, std::string> hashes = HashAll(m_lanes, blocks);
        std::string chain;
        for (std::size_t k = 0; k < blocks.size(); ++k)
            chain = HashAll(m_lanes, {chain + hashes.at(k)}).at(0);
        EXPECT_EQ(Uppercase(chain), dvxn) << bytes.size();
    }
}

// The worked values through the digest, on the path.
TEST_P(Md5LanesTest, DvxnWorkedValues) {
    const UsingMd5Path using_(GetParam());
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "EC0405C5AEF93E771CD80E0DB180B88B"},
        {std::string(1'000'001, '\0'), "60E2755FF429B5F59ED8E50AF6B2579F"},
        {"", kEmptyFileDvxn},
    };
    for (const auto& [bytes, dvxn] : cases) {
        const std::string path = dir.Write("f.bin", bytes);
        EXPECT_EQ(ComputeDvxn(path, std::to_string(bytes.size())), dvxn) << bytes.size();
    }
}

INSTANTIATE_TEST_SUITE_P(EverySupportedPath, Md5LanesTest, ::testing::ValuesIn(SupportedMd5Paths()),
                         [](const ::testing::TestParamInfo<Md5Path>& info) {
                             return std::string(Md5PathName(info.param));
                         });

TEST(Md5PathTest, ChoiceFromTheVariable) {
    ASSERT_TRUE(ChooseMd5Path(nullptr));
    EXPECT_EQ(*ChooseMd5Path(nullptr), BestMd5Path());
    EXPECT_EQ(*ChooseMd5Path(""), BestMd5Path());
    ASSERT_TRUE(ChooseMd5Path("openssl"));
    EXPECT_EQ(*ChooseMd5Path("openssl"), Md5Path::OpenSsl);
    for (const char* name : {"AVX2", "sse", "avx512 "}) {
        const auto chosen = ChooseMd5Path(name);
        ASSERT_FALSE(chosen) << name;
        EXPECT_EQ(chosen.Error().code, Md5PathRefusal::UnknownName);
    }
    for (const Md5Path path : {Md5Path::Avx2, Md5Path::Avx512}) {
        const auto chosen = ChooseMd5Path(Md5PathName(path));
        EXPECT_EQ(static_cast<bool>(chosen), Md5PathSupported(path));
        if (!chosen) {
            EXPECT_EQ(chosen.Error().code, Md5PathRefusal::NotSupported);
        }
    }
}

// BlockView: blocks read in place give the same bytes as ReadBlock and fail every check
// with the same fatal text; blocks written after the view was brought up to date are
// outside it until the next OfDataFile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datafile/blockview.h"
#include "datafile/bytes.h"
#include "tests/datafile/fixture.h"

namespace quirls::testing {
namespace {

class BlockViewTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        CreateDataFile(Path("QUIRLS.DAT"));
        ASSERT_EQ(OpenDataFile(Path("QUIRLS.DAT")), 0);
    }
    std::int32_t Append(const std::string& text) {
        std::int32_t position = 0;
        AllocWriteBlock(text.data(), position, static_cast<std::int32_t>(text.size()), BlockTypeBody);
        return position;
    }
    // Overwrites header bytes as a damaged file would hold them, past every cache.
    void Patch(std::int64_t at, std::vector<std::uint8_t> bytes) {
        ASSERT_EQ(WriteFileAt(Data.File, at, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
        Data.CachePos = -1;
    }
    static std::string FatalOf(const std::function<void()>& read) {
        try {
            read();
        } catch (const FatalError& fatal) {
            return fatal.what();
        }
        return "";
    }
};

TEST_F(BlockViewTest, ReadsTheBlocksReadBlockReads) {
    const std::int32_t first = Append("the first block");
    const std::int32_t second = Append("a second one");
    const BlockView& view = BlockView::OfDataFile();
    for (std::int32_t position : {first, second}) {
        std::span<const std::uint8_t> bytes;
        ASSERT_TRUE(view.Block(position, bytes));
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), LoadBlock(position));
    }

    // Written after the view was brought up to date: not in it, until it is again.
    const std::int32_t later = Append("written later");
    std::span<const std::uint8_t> bytes;
    EXPECT_FALSE(view.Block(later, bytes));
    ASSERT_TRUE(BlockView::OfDataFile().Block(later, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "written later");
    // Rewritten in place: seen through the view at once.
    WriteBlockAt("THE FIRST BLOCK", first, 15, BlockTypeBody);
    ASSERT_TRUE(view.Block(first, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "THE FIRST BLOCK");
}

TEST_F(BlockViewTest, EveryDamageFailsAlikeInPlaceAndThroughReads) {
    struct Damage {
        const char* name;
        std::int64_t at;                  // from the block's position
        std::vector<std::uint8_t> bytes;
        std::size_t limit;                // the reader's buffer
        const char* fatal;
    };
    std::uint8_t big[4], negative[4];
    PutI32(big, 40);          // above the capacity of 20
    PutI32(negative, -1);
    const Damage damages[] = {
        {"first signature", 0, {0xFF, 0x01}, 64, "File corrupted: BADSIG"},
        {"second signature", 2, {0xFE, 0x02}, 64, "File corrupted: BADSIG"},
        {"FID", 4, {0x01}, 64, "File corrupted: BADFID"},
        {"Used above Capacity", 13, {big, big + 4}, 64, "File corrupted: USED"},
        {"Used negative", 13, {negative, negative + 4}, 64, "File corrupted: USED"},
        {"Used above the buffer", 0, {}, 8, "File corrupted: USED"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const std::int32_t position = Append(std::string(20, 'x'));
        Append("a block after it");
        if (!d.bytes.empty()) Patch(position + d.at, d.bytes);
        std::vector<std::uint8_t> buffer(d.limit);
        EXPECT_EQ(FatalOf([&] { ReadBlock(position, buffer.data(), buffer.size()); }), d.fatal);
        Data.CachePos = -1;
        std::span<const std::uint8_t> bytes;
        EXPECT_EQ(FatalOf([&] { BlockView::OfDataFile().Block(position, bytes, d.limit); }), d.fatal);
    }
    std::span<const std::uint8_t> bytes;
    EXPECT_EQ(FatalOf([&] { BlockView::OfDataFile().Block(-4, bytes); }), "File corrupted: FIDNEG");
    EXPECT_EQ(FatalOf([&] { ReadBlockHeader(-4); }), "File corrupted: FIDNEG");
}

TEST_F(BlockViewTest, ABlockRunningPastTheFileEndFails) {
    // The last block of the file claims more data than the file holds: a read says so,
    // and in place it lies outside the view, to be read the ordinary way.
    const std::int32_t position = Append(std::string(20, 'x'));
    std::uint8_t capacity[8];
    PutI32(capacity, 4000);
    PutI32(capacity + 4, 4000);
    Patch(position + 9, {capacity, capacity + 8});
    std::vector<std::uint8_t> buffer(8000);
    EXPECT_EQ(FatalOf([&] { ReadBlock(position, buffer.data(), buffer.size()); }), "File corrupted: USED");
    std::span<const std::uint8_t> bytes;
    EXPECT_FALSE(BlockView::OfDataFile().Block(position, bytes));
}

}  // namespace
}  // namespace quirls::testing

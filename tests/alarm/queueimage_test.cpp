// The queue image: its byte layout against a fixed fixture, and the images refused.
#include <gtest/gtest.h>

#include "alarm/queueimage.h"

namespace quirls {
namespace {

// Two entries: 24 December 2026 10:00:00 (5D98 5000h) and 1 January 2050 00:00:02
// (8C21 0001h, the top bit set), then 18 entries of no alarm.
const QueueImageBytes Fixture = {
    0x02,
    0x00, 0x50, 0x98, 0x5D,
    0x01, 0x00, 0x21, 0x8C,
};

QueueImage FixtureImage() {
    QueueImage image;
    image.QueueCount = 2;
    image.QueueTimes[0] = 0x5D985000;
    image.QueueTimes[1] = static_cast<std::int32_t>(0x8C210001u);
    return image;
}

TEST(QueueImageTest, LayoutMatchesTheFixture) {
    EXPECT_EQ(EncodeQueueImage(FixtureImage()), Fixture);
    QueueImage decoded;
    ASSERT_TRUE(DecodeQueueImage(Fixture, decoded));
    EXPECT_EQ(decoded, FixtureImage());

    QueueImage full;
    full.QueueCount = 20;
    for (int i = 0; i < 20; ++i) full.QueueTimes[i] = 0x5D985000 + i;
    QueueImageBytes bytes = EncodeQueueImage(full);
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(bytes[77], 0x13);   // entry 20 starts at offset 77, low byte first
    EXPECT_EQ(bytes[80], 0x5D);
    ASSERT_TRUE(DecodeQueueImage(bytes, decoded));
    EXPECT_EQ(decoded, full);
}

TEST(QueueImageTest, BrokenImagesAreRefusedAndLeaveTheTargetAlone) {
    struct Case {
        const char* what;
        QueueImageBytes bytes;
        bool accepted;
    };
    QueueImageBytes over = Fixture;
    over[0] = 21;
    QueueImageBytes unordered = Fixture;
    std::swap_ranges(unordered.begin() + 1, unordered.begin() + 5, unordered.begin() + 5);
    QueueImageBytes equal = Fixture;
    std::copy(equal.begin() + 1, equal.begin() + 5, equal.begin() + 5);
    QueueImageBytes junkBeyond = Fixture;
    junkBeyond[0] = 1;   // the second time is beyond the count now
    const Case cases[] = {
        {"count above 20", over, false},
        {"times out of order", unordered, false},
        {"the same time twice", equal, true},
        {"bytes beyond the count", junkBeyond, true},
    };
    for (const Case& c : cases) {
        QueueImage target;
        target.QueueCount = 1;
        target.QueueTimes[0] = 42;
        EXPECT_EQ(DecodeQueueImage(c.bytes, target), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(target.QueueTimes[0], 42) << c.what;
        }
    }
    QueueImage one;
    ASSERT_TRUE(DecodeQueueImage(junkBeyond, one));
    EXPECT_EQ(one.QueueTimes[1], 0) << "entries beyond the count hold no alarm";
}

}  // namespace
}  // namespace quirls

// The resident alarm's commands and check, apart from the socket: bytes in any pieces,
// garbage, a peer gone in the middle of a command, and when a queued time rings.
#include <gtest/gtest.h>

#include <set>

#include "alarm/alarmserver.h"
#include "platform/clock.h"

namespace quirls {
namespace {

std::uint32_t At(int year, int month, int day, int hour, int minute, int second = 0) {
    return PackDateTime(DateTime{year, month, day, 0, hour, minute, second, 0});
}

QueueImage ImageOf(std::initializer_list<std::uint32_t> times) {
    QueueImage image;
    for (std::uint32_t t : times) image.QueueTimes[image.QueueCount++] = static_cast<std::int32_t>(t);
    return image;
}

std::string TakeCommand(const QueueImage& image) {
    QueueImageBytes bytes = EncodeQueueImage(image);
    return std::string(1, '\x01') + std::string(bytes.begin(), bytes.end());
}

const auto NobodyAlive = [](int) { return false; };

TEST(ResidentAlarmTest, CommandsArriveInAnyPiecesAndGarbageIsPassedOver) {
    ResidentAlarm alarm;
    EXPECT_EQ(alarm.Connected(1, 100), std::string("\x09QAlarmSig"));
    QueueImage image = ImageOf({At(2026, 12, 24, 10, 0), At(2026, 12, 25, 8, 30)});
    // Garbage first, then the image cut in three pieces, then a silencing command.
    std::string bytes = std::string("\x00\x05\xff", 3) + TakeCommand(image) + "\x02";
    EXPECT_EQ(alarm.Received(1, bytes.substr(0, 10)), "");
    EXPECT_EQ(alarm.Received(1, bytes.substr(10, 50)), "");
    EXPECT_EQ(alarm.Received(1, bytes.substr(60)), "");
    EXPECT_EQ(alarm.queue, image);
    EXPECT_TRUE(alarm.Silenced);
    EXPECT_EQ(alarm.silencers, std::vector<int>{100});

    // Several commands in one piece, answers in order.
    QueueImageBytes encoded = EncodeQueueImage(image);
    std::string answer(encoded.begin(), encoded.end());
    EXPECT_EQ(alarm.Received(1, "\x04\x03\x04"), answer + answer);
    EXPECT_FALSE(alarm.Silenced);
}

TEST(ResidentAlarmTest, AHalfSentImageDiesWithItsPeerAndABrokenOneIsRefused) {
    ResidentAlarm alarm;
    QueueImage kept = ImageOf({At(2026, 12, 24, 10, 0)});
    alarm.queue = kept;
    alarm.Connected(1, 0);
    alarm.Connected(2, 0);
    std::string first = TakeCommand(ImageOf({At(2030, 1, 1, 0, 0)}));
    alarm.Received(1, first.substr(0, 40));
    // Another peer's bytes do not complete the first one's image.
    alarm.Received(2, std::string(41, '\x00'));
    alarm.Closed(1);
    EXPECT_EQ(alarm.queue, kept);
    alarm.Closed(2);

    alarm.Connected(3, 0);
    std::string broken = TakeCommand(ImageOf({At(2030, 1, 1, 0, 0)}));
    broken[1] = 21;   // the count
    alarm.Received(3, broken);
    EXPECT_EQ(alarm.queue, kept);
    // The byte after a refused image is a command again.
    alarm.Received(3, "\x02");
    EXPECT_TRUE(alarm.Silenced);
    alarm.Closed(3);
    EXPECT_EQ(alarm.PeerCount(), 0u);
}

TEST(ResidentAlarmTest, EachPassedTimeRingsOnceOnePerCheck) {
    struct Step {
        std::uint32_t now;
        std::optional<std::uint32_t> rings;
    };
    const std::uint32_t ten = At(2026, 12, 24, 10, 0);
    const std::uint32_t quarterPast = At(2026, 12, 24, 10, 15);
    const std::uint32_t halfPastMidnight = At(2026, 12, 25, 0, 30);
    ResidentAlarm alarm;
    alarm.queue = ImageOf({ten, quarterPast, halfPastMidnight});
    const Step steps[] = {
        {At(2026, 12, 24, 9, 59, 58), std::nullopt},
        {ten, std::nullopt},                       // now equal to the time is not later
        {At(2026, 12, 24, 10, 0, 2), ten},
        {At(2026, 12, 24, 10, 0, 4), std::nullopt},
        {At(2026, 12, 24, 11, 0), quarterPast},    // a jump forward (resume): the passed one rings
        {At(2026, 12, 24, 9, 0), std::nullopt},    // the clock set back: nothing
        {At(2026, 12, 24, 23, 59, 58), std::nullopt},
        {At(2026, 12, 25, 0, 30, 2), halfPastMidnight},   // the date after midnight
        {At(2050, 1, 1, 0, 0), std::nullopt},      // empty, even where stamps have the top bit set
    };
    for (const Step& s : steps) {
        std::optional<std::int32_t> rang = alarm.Check(s.now, NobodyAlive);
        ASSERT_EQ(rang.has_value(), s.rings.has_value()) << std::hex << s.now;
        if (rang) {
            EXPECT_EQ(static_cast<std::uint32_t>(*rang), *s.rings);
        }
    }
    EXPECT_EQ(alarm.queue.QueueCount, 0);
}

TEST(ResidentAlarmTest, SilentWhileAProgramThatSilencedItRuns) {
    ResidentAlarm alarm;
    const std::uint32_t due = At(2026, 12, 24, 10, 0);
    const std::uint32_t later = At(2026, 12, 24, 12, 0);
    alarm.queue = ImageOf({due, At(2026, 12, 24, 10, 2), At(2026, 12, 24, 10, 4)});
    std::set<int> alive = {100, 200};
    auto exists = [&](int pid) { return alive.count(pid) > 0; };
    alarm.Connected(1, 100);
    alarm.Connected(2, 200);
    alarm.Received(1, "\x02");
    EXPECT_FALSE(alarm.Check(later, exists));
    EXPECT_EQ(alarm.queue.QueueCount, 3);
    alarm.Received(2, "\x03");   // the end command, from whichever peer, lets it ring
    EXPECT_EQ(alarm.Check(later, exists), static_cast<std::int32_t>(due));

    // Two programs silenced it (one was refused at its start and ended without a word):
    // silent while either runs, ringing once both have gone.
    alarm.Received(1, "\x02");
    alarm.Received(2, "\x02\x02");
    alive.erase(200);
    EXPECT_FALSE(alarm.Check(later, exists));
    alive.erase(100);
    EXPECT_TRUE(alarm.Check(later, exists).has_value());
    EXPECT_FALSE(alarm.Silenced);

    // A silencer whose process id is unknown keeps it silent until told otherwise.
    alarm.Connected(3, 0);
    alarm.Received(3, "\x02");
    EXPECT_FALSE(alarm.Check(later, exists));
    EXPECT_EQ(alarm.queue.QueueCount, 1);
}

}  // namespace
}  // namespace quirls

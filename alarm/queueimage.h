// The queue image: what the resident alarm and its peers exchange.
//
// 81 bytes, little-endian: QueueCount (0 to 20), then 20 signed 32-bit DOS packed
// date-times, entries 1 to QueueCount in ascending order (compared as unsigned, as the
// alarm queue orders them), the rest holding no alarm. An image that breaks these rules
// is refused where it comes in; one that is taken holds zeros beyond its count.
//
// The conversation: on connecting, the alarm sends the 10-byte signature (09h "QAlarmSig");
// the peer then sends command bytes, command 1 followed by an image, and the alarm answers
// command 4 with its image. The peer ends its side when done, and the alarm's closing of
// the connection says every command has been carried out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quirls {

inline constexpr std::size_t QueueImageSize = 81;
inline constexpr int QueueImageTimes = 20;
using QueueImageBytes = std::array<std::uint8_t, QueueImageSize>;

struct QueueImage {
    std::uint8_t QueueCount = 0;
    std::array<std::int32_t, QueueImageTimes> QueueTimes{};   // entry 1 at index 0
    friend bool operator==(const QueueImage&, const QueueImage&) = default;
};

inline constexpr std::array<std::uint8_t, 10> AlarmSignature = {9, 'Q', 'A', 'l', 'a', 'r', 'm', 'S', 'i', 'g'};

enum AlarmCommand : std::uint8_t {
    TakeQueueCommand = 1,          // the image that follows replaces the alarm's queue
    ProgramStartedCommand = 2,     // the main program runs: the alarm stays silent
    ProgramEndedCommand = 3,       // it has ended: the alarm may ring again
    SendQueueCommand = 4,          // the alarm answers with its image
};

QueueImageBytes EncodeQueueImage(const QueueImage& image);
// False, leaving `image` alone, for a count above 20 or times out of order.
bool DecodeQueueImage(const QueueImageBytes& bytes, QueueImage& image);

// The first entry, or 7FFFFFFFh for an empty image.
std::int32_t FirstImageTime(const QueueImage& image);
// Entry 1 goes; the others move down one place.
void DropFirstImageTime(QueueImage& image);

}  // namespace quirls

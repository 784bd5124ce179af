// The queue image's byte layout and its rules; see queueimage.h.
#include "alarm/queueimage.h"

namespace quirls {

// Converts the queue image to and from its 81 bytes and reads or removes its earliest time.
// Encoding writes all 20 places unchecked; decoding checks count and order on a local copy first.
QueueImageBytes EncodeQueueImage(const QueueImage& image) {
    QueueImageBytes bytes{};
    bytes[0] = image.QueueCount;
    for (int i = 0; i < QueueImageTimes; ++i) {
        auto v = static_cast<std::uint32_t>(image.QueueTimes[i]);
        // Low byte first; the entry at index 2 fills bytes 9 to 12.
        for (int b = 0; b < 4; ++b) bytes[1 + 4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return bytes;
}

bool DecodeQueueImage(const QueueImageBytes& bytes, QueueImage& image) {
    QueueImage decoded;
    decoded.QueueCount = bytes[0];
    if (decoded.QueueCount > QueueImageTimes) return false;
    for (int i = 0; i < decoded.QueueCount; ++i) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(bytes[1 + 4 * i + b]) << (8 * b);
        // Equal neighbours pass, so a time may occur twice.
        if (i > 0 && v < static_cast<std::uint32_t>(decoded.QueueTimes[i - 1])) return false;
        decoded.QueueTimes[i] = static_cast<std::int32_t>(v);
    }
    image = decoded;
    return true;
}

std::int32_t FirstImageTime(const QueueImage& image) {
    return image.QueueCount == 0 ? 0x7FFFFFFF : image.QueueTimes[0];
}

void DropFirstImageTime(QueueImage& image) {
    if (image.QueueCount == 0) return;
    for (int i = 1; i < image.QueueCount; ++i) image.QueueTimes[i - 1] = image.QueueTimes[i];
    --image.QueueCount;
    // Clears the vacated place to keep zeros beyond the count: three entries become two, and index
    // 2 is zeroed.
    image.QueueTimes[image.QueueCount] = 0;
}

}  // namespace quirls

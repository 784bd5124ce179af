// Fuzzes the resident alarm's command server with arbitrary peer input. The input is a
// script: each step's first byte picks a peer (of four) and what happens to it (connect,
// send the next bytes, close, or a check at a time taken from the input). Whatever the
// bytes, the alarm's queue keeps its rules, every answer is whole queue images, and a peer
// that is gone leaves nothing behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "alarm/alarmserver.h"

namespace {

bool QueueKeepsItsRules(const quirls::QueueImage& q) {
    if (q.QueueCount > quirls::QueueImageTimes) return false;
    for (int i = 1; i < q.QueueCount; ++i)
        if (static_cast<std::uint32_t>(q.QueueTimes[i]) < static_cast<std::uint32_t>(q.QueueTimes[i - 1])) return false;
    for (int i = q.QueueCount; i < quirls::QueueImageTimes; ++i)
        if (q.QueueTimes[i] != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quirls;
    ResidentAlarm alarm;
    bool connected[4] = {};
    std::size_t at = 0;
    while (at < size) {
        std::uint8_t step = data[at++];
        int peer = step & 3;
        std::size_t length = step >> 4;   // up to 15 bytes a piece; 0 means the rest
        switch ((step >> 2) & 3) {
            case 0:
                if (!connected[peer] && alarm.Connected(peer, step) != "\x09QAlarmSig") std::abort();
                connected[peer] = true;
                break;
            case 1: {
                if (!connected[peer]) break;
                std::size_t n = length == 0 ? size - at : std::min(length * 7, size - at);
                std::string answer = alarm.Received(peer, std::string_view(reinterpret_cast<const char*>(data + at), n));
                at += n;
                if (answer.size() % QueueImageSize != 0) std::abort();
                break;
            }
            case 2:
                if (connected[peer]) alarm.Closed(peer);
                connected[peer] = false;
                break;
            case 3: {
                std::uint32_t now = 0;
                std::size_t n = std::min<std::size_t>(4, size - at);
                std::memcpy(&now, data + at, n);
                at += n;
                std::uint8_t before = alarm.queue.QueueCount;
                std::int32_t first = FirstImageTime(alarm.queue);
                auto rang = alarm.Check(now, [&](int pid) { return (pid & 1) != 0; });
                if (rang && (*rang != first || alarm.queue.QueueCount != before - 1)) std::abort();
                break;
            }
        }
        if (!QueueKeepsItsRules(alarm.queue)) std::abort();
    }
    for (int peer = 0; peer < 4; ++peer)
        if (connected[peer]) alarm.Closed(peer);
    if (alarm.PeerCount() != 0) std::abort();
    return 0;
}

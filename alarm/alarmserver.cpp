// The resident alarm's commands and its check; see alarmserver.h.
#include "alarm/alarmserver.h"

#include <algorithm>

namespace quirls {
namespace {

// More processes than ever run the main program at once; beyond them the alarm just stays
// silent until the end command.
constexpr std::size_t MaxSilencers = 64;

}  // namespace

std::string ResidentAlarm::Connected(int peer, int peerPid) {
    peers_[peer] = PeerState{peerPid};
    return std::string(AlarmSignature.begin(), AlarmSignature.end());
}

std::string ResidentAlarm::Received(int peer, std::string_view bytes) {
    PeerState& state = peers_[peer];
    std::string answer;
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (state.readingImage) {
            state.image[state.imageBytes++] = byte;
            if (state.imageBytes == QueueImageSize) {
                state.readingImage = false;
                DecodeQueueImage(state.image, queue);   // a broken image leaves the queue as it was
            }
            continue;
        }
        switch (byte) {
            case TakeQueueCommand:
                state.readingImage = true;
                state.imageBytes = 0;
                break;
            case ProgramStartedCommand:
                Silenced = true;
                if (std::find(silencers.begin(), silencers.end(), state.pid) == silencers.end() &&
                    silencers.size() < MaxSilencers)
                    silencers.push_back(state.pid);
                break;
            case ProgramEndedCommand:
                Silenced = false;
                silencers.clear();
                break;
            case SendQueueCommand: {
                QueueImageBytes image = EncodeQueueImage(queue);
                answer.append(image.begin(), image.end());
                break;
            }
            default: break;   // not a command: nothing
        }
    }
    return answer;
}

void ResidentAlarm::Closed(int peer) { peers_.erase(peer); }

std::optional<std::int32_t> ResidentAlarm::Check(std::uint32_t now, const std::function<bool(int pid)>& processExists) {
    if (Silenced) {
        std::erase_if(silencers, [&](int pid) { return pid > 0 && !processExists(pid); });
        if (!silencers.empty()) return std::nullopt;
        Silenced = false;
    }
    // Stamps compare as unsigned, as the queue orders them; an empty queue never rings,
    // whatever the year.
    if (queue.QueueCount == 0 || now <= static_cast<std::uint32_t>(queue.QueueTimes[0])) return std::nullopt;
    std::int32_t due = queue.QueueTimes[0];
    DropFirstImageTime(queue);
    return due;
}

}  // namespace quirls

// The alarm's client: a connection per command, the signature checked every time.
#include "alarm/residentalarm.h"

#include <algorithm>

#include "platform/alarmsocket.h"

namespace quirls {
namespace {

// Long enough for a loaded machine; an alarm answers at once.
constexpr int ExchangeTimeoutMs = 2000;

// Connects to the slot and reads the signature: true when an alarm answered.
SlotConnect OpenAlarm(int slot, AlarmClientSocket& socket, bool& answered) {
    answered = false;
    std::string path = AlarmSlotPath(slot);
    if (path.empty()) return SlotConnect::Other;
    SlotConnect result = socket.Connect(path, ExchangeTimeoutMs);
    if (result != SlotConnect::Connected) return result;
    std::array<std::uint8_t, AlarmSignature.size()> got{};
    answered = socket.ReadExactly(got.data(), got.size(), ExchangeTimeoutMs) && got == AlarmSignature;
    return result;
}

}  // namespace

SlotUse ProbeAlarmSlot(int slot, bool removeStale) {
    AlarmClientSocket socket;
    bool isAlarm = false;
    switch (OpenAlarm(slot, socket, isAlarm)) {
        case SlotConnect::NoSocket: return SlotUse::Free;
        case SlotConnect::Stale:
            // Nobody listens: the alarm that made it is gone. Only a socket file is removed.
            if (removeStale && !RemoveStaleSocket(AlarmSlotPath(slot))) return SlotUse::Other;
            return SlotUse::Free;
        case SlotConnect::Connected: return isAlarm ? SlotUse::Alarm : SlotUse::Other;
        case SlotConnect::Other: return SlotUse::Other;
    }
    return SlotUse::Other;
}

std::optional<int> LocateResidentAlarm() {
    // Every slot is looked at: one that became free (its owner ended) does not hide an
    // alarm in a later one.
    for (int slot = FirstAlarmSlot; slot <= LastAlarmSlot; ++slot)
        if (ProbeAlarmSlot(slot, false) == SlotUse::Alarm) return slot;
    return std::nullopt;
}

bool SendAlarmCommand(int slot, AlarmCommand command, const QueueImage* image, QueueImage* reply) {
    AlarmClientSocket socket;
    bool isAlarm = false;
    if (OpenAlarm(slot, socket, isAlarm) != SlotConnect::Connected || !isAlarm) return false;
    std::array<std::uint8_t, 1 + QueueImageSize> message{};
    message[0] = command;
    std::size_t size = 1;
    if (command == TakeQueueCommand) {
        if (!image) return false;
        QueueImageBytes bytes = EncodeQueueImage(*image);
        std::copy(bytes.begin(), bytes.end(), message.begin() + 1);
        size += QueueImageSize;
    }
    if (!socket.WriteAll(message.data(), size, ExchangeTimeoutMs)) return false;
    socket.EndWriting();
    if (command == SendQueueCommand) {
        QueueImageBytes bytes{};
        QueueImage got;
        if (!socket.ReadExactly(bytes.data(), bytes.size(), ExchangeTimeoutMs) || !DecodeQueueImage(bytes, got))
            return false;
        if (reply) *reply = got;
    }
    return socket.WaitForClose(ExchangeTimeoutMs);
}

int ResidentAlarmPid(int slot) {
    AlarmClientSocket socket;
    bool isAlarm = false;
    if (OpenAlarm(slot, socket, isAlarm) != SlotConnect::Connected || !isAlarm) return 0;
    return socket.PeerPid();
}

}  // namespace quirls

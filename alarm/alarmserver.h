// The resident alarm's state and what its peers' commands do to it, apart from any socket.
//
// Peers speak as queueimage.h says. Bytes may come in any pieces; a command is carried out
// once its last byte is in, so a peer that disconnects in the middle of an image changes
// nothing. Bytes that are no command are passed over, an image that breaks its rules is
// refused, and nothing a peer sends can make the state hold more than one image.
//
// The main program silences the alarm while it runs, and the end command lets it ring
// again, whoever sends it. The processes that silenced it are remembered: once every one
// of them has gone without the end command (killed, crashed, or refused at its start), the
// alarm rings again. A silencer whose process id is unknown keeps it silent until told.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alarm/queueimage.h"

namespace quirls {

class ResidentAlarm {
public:
    QueueImage queue;          // the alarm's own copy
    bool Silenced = false;         // the main program runs
    std::vector<int> silencers;    // the processes that sent the silencing command (0: unknown)

    // What to send a new peer first: the signature.
    std::string Connected(int peer, int peerPid);
    // Carries out the commands in `bytes`; returns the answers to send back.
    std::string Received(int peer, std::string_view bytes);
    // A half-sent command dies with its peer.
    void Closed(int peer);
    std::size_t PeerCount() const { return peers_.size(); }

    // The check, about once a second: unless silenced, a first time that `now` has passed
    // leaves the queue and is returned for ringing; at most one per call. `processExists`
    // tells whether a silencing process is still there.
    std::optional<std::int32_t> Check(std::uint32_t now, const std::function<bool(int pid)>& processExists);

private:
    struct PeerState {
        int pid = 0;
        bool readingImage = false;
        std::size_t imageBytes = 0;
        QueueImageBytes image{};
    };
    std::map<int, PeerState> peers_;
};

}  // namespace quirls

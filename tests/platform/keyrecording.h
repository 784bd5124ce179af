// A terminal's key recording (tests/platform/keys/NAME.keys, written by scripts/record-keys
// and scripts/console-keys): what the terminal sent for each key of the key table, and the
// TERM (and inside tmux the TERM of tmux's client) the program saw there.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quirls {

struct KeyRecording {
    std::string term, client;
    std::vector<std::string> order;              // the key names as recorded
    std::map<std::string, std::string> bytes;    // key name -> bytes; empty when nothing came
};

inline KeyRecording LoadKeyRecording(const std::string& path) {
    KeyRecording r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# terminal:", 0) == 0) {
            std::istringstream fields(line.substr(11));
            std::string item;
            while (fields >> item) {
                if (item.rfind("TERM=", 0) == 0) r.term = item.substr(5);
                if (item.rfind("client=", 0) == 0) r.client = item.substr(7);
            }
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hex, bytes;
        fields >> name;
        while (fields >> hex)
            if (hex != "-") bytes.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        r.order.push_back(name);
        r.bytes[name] = bytes;
    }
    return r;
}

}  // namespace quirls

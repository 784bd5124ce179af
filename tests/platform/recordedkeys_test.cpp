// The key table over what real terminals send. tests/platform/keys/keytable names every key
// the program tells apart and what it must decode to; each *.keys file beside it holds the
// bytes one terminal sent for each of those keys with the program's modes set (recorded
// under Xvfb by scripts/record-keys, the console's worked out from its keymap by
// scripts/console-keys). Every key a terminal delivers must decode to its KeyText, LastScan
// and the modifiers that matter; where a terminal cannot deliver a key, the lists below say
// so, and the recording must show exactly that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/keydecoder.h"
#include "tests/platform/keyrecording.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;

struct Expected {
    std::string key;     // hex characters "00,3B", or "none"
    std::string scan;    // hex, or "*" for 00 or E0
    std::string shift;   // letters of the LastShift bits that must be set: S C A
};

using Recording = KeyRecording;

fs::path KeysDir() {
    const char* src = std::getenv("QUIRLS_SOURCE_DIR");
    return fs::path(src ? src : ".") / "tests/platform/keys";
}

std::map<std::string, Expected> KeyTable(std::vector<std::string>& order) {
    std::map<std::string, Expected> table;
    std::ifstream in(KeysDir() / "keytable");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        Expected e;
        fields >> name >> e.key >> e.scan >> e.shift;
        table[name] = e;
        order.push_back(name);
    }
    return table;
}

Recording Load(const fs::path& file) { return LoadKeyRecording(file.string()); }

std::string Hex(const KeyText& key) {
    std::string s;
    char buf[8];
    for (std::size_t i = 0; i < key.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", i ? "," : "", static_cast<unsigned char>(key[i]));
        s += buf;
    }
    return s;
}

std::vector<DecodedKey> Decode(const Recording& r, const std::string& bytes) {
    KeyDecoder d;
    d.SetKeyboard(KeyboardSetupFor(r.term, r.client));
    d.SetEraseChar(0x7F);   // the terminals' pseudo-terminals erase with DEL
    std::vector<InputEvent> out;
    d.Feed(bytes, out);
    d.Timeout(out);
    std::vector<DecodedKey> keys;
    for (const auto& e : out)
        if (e.kind == InputEvent::Key) keys.push_back(e.key);
    return keys;
}

// Keys a terminal keeps for itself: nothing reaches the program. The help's page on
// terminals lists them with how to free them.
const std::map<std::string, std::set<std::string>> Taken = {
    {"xterm", {"shift+Prior", "shift+Next", "shift+Insert", "alt+Return"}},
    {"urxvt", {"shift+Prior", "shift+Next", "shift+Insert", "alt+s"}},
    {"kitty", {"shift+Insert"}},
    {"sakura", {"shift+Insert", "ctrl+Insert"}},
    {"xfce4", {"F1", "F10", "shift+F10", "shift+Insert", "ctrl+Insert", "alt+a", "alt+e", "alt+f", "alt+h", "alt+t",
               "alt+v"}},
    {"tmux-xterm", {"shift+Prior", "shift+Next", "shift+Insert", "alt+Return"}},
    {"tmux-urxvt", {"shift+Prior", "shift+Next", "shift+Insert", "alt+s"}},
    {"screen-xterm", {"shift+Prior", "shift+Next", "shift+Insert", "alt+Return", "ctrl+a"}},
    {"screen-urxvt", {"shift+Prior", "shift+Next", "shift+Insert", "alt+s", "ctrl+a"}},
    {"linux", {"shift+F9", "shift+F10", "ctrl+F1", "ctrl+F2", "ctrl+F3", "ctrl+F4", "ctrl+F5", "ctrl+F6",
               "ctrl+F7", "ctrl+F8", "ctrl+F9", "ctrl+F10", "alt+F1", "alt+F2", "alt+F3", "alt+F4", "alt+F5",
               "alt+F6", "alt+F7", "alt+F8", "alt+F9", "alt+F10", "alt+Up", "alt+Left", "alt+Right",
               "shift+Prior", "shift+Next", "eacute"}},
};

// Keys a terminal sends exactly as it sends another key, so they can only decode as that one.
struct SameAs {
    std::string fixture, key, other;
};
std::vector<SameAs> SameBytes() {
    std::vector<SameAs> same;
    // The console sends the same for the keypad with Num Lock on and off (its own Num Lock,
    // on at start, decides), and most cursor keys the same with Shift, Ctrl or Alt.
    const std::pair<const char*, const char*> keypad[] = {
        {"KP_Insert", "KP_0"}, {"KP_End", "KP_1"}, {"KP_Down", "KP_2"}, {"KP_Next", "KP_3"},
        {"KP_Left", "KP_4"}, {"KP_Begin", "KP_5"}, {"KP_Right", "KP_6"}, {"KP_Home", "KP_7"},
        {"KP_Up", "KP_8"}, {"KP_Prior", "KP_9"}, {"KP_Delete", "KP_Decimal"}};
    for (auto [key, digit] : keypad) same.push_back({"linux", key, digit});
    for (const char* key : {"Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next", "Insert", "Delete"})
        for (const char* mod : {"shift+", "ctrl+", "alt+"}) same.push_back({"linux", std::string(mod) + key, key});
    same.push_back({"linux", "shift+Tab", "Tab"});
    same.push_back({"linux", "ctrl+BackSpace", "BackSpace"});
    return same;
}

// With Num Lock on, these terminals' keypad sends the main keyboard's characters: the key
// types what it should, with the main keyboard's scan code (grey + and - are then the main
// keyboard's: with Num Lock off they are grey + and -, and Alt-+ and Alt-- stand in).
const std::set<std::string> KeypadSendsCharacters = {"urxvt", "sakura", "xfce4", "tmux-xterm", "tmux-urxvt",
                                                     "screen-xterm", "screen-urxvt"};

TEST(RecordedKeys, EveryTerminalRecordingHoldsTheWholeKeyTable) {
    std::vector<std::string> order;
    auto table = KeyTable(order);
    ASSERT_GT(table.size(), 100u);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(KeysDir())) {
        if (entry.path().extension() != ".keys") continue;
        ++files;
        Recording r = Load(entry.path());
        EXPECT_FALSE(r.term.empty()) << entry.path();
        EXPECT_EQ(r.order, order) << entry.path() << ": record it again with scripts/record-keys";
    }
    EXPECT_GE(files, 5);
}

// xterm sends Alt as an eight-bit character unless metaSendsEscape is on, and the program's
// request for it reaches tmux or screen, not xterm: there Alt with a key types the character
// (as "ø" typed any other way does), and Esc then the key stands in for Alt.
const std::set<std::string> EightBitAlt = {"tmux-xterm", "screen-xterm"};

bool IsKeypadCharacterKey(const std::string& name) {
    return name.rfind("KP_", 0) == 0 && name.find("/off") == std::string::npos &&
           !(name == "KP_Insert" || name == "KP_End" || name == "KP_Down" || name == "KP_Next" || name == "KP_Left" ||
             name == "KP_Begin" || name == "KP_Right" || name == "KP_Home" || name == "KP_Up" || name == "KP_Prior" ||
             name == "KP_Delete");
}

// What is wrong with one key of one recording; empty when nothing is.
std::string Check(const std::string& fixture, const Recording& r, const std::string& name, const Expected& want) {
    static const std::vector<SameAs> same = SameBytes();
    auto taken = Taken.count(fixture) ? Taken.at(fixture) : std::set<std::string>{};
    const std::string& bytes = r.bytes.at(name);
    std::vector<DecodedKey> keys = Decode(r, bytes);
    // Nothing came, or only what the decoder drops (kitty reports Shift going down before
    // it pastes for Shift-Insert): the terminal kept the key.
    if (keys.empty() && want.key != "none") return taken.count(name) ? "" : "nothing came, and it is not listed as taken";
    if (taken.count(name)) return "listed as taken, but the terminal sent it";
    auto it = std::find_if(same.begin(), same.end(), [&](const SameAs& s) { return s.fixture == fixture && s.key == name; });
    if (it != same.end()) return bytes == r.bytes.at(it->other) ? "" : "no longer sends what " + it->other + " sends";
    if (EightBitAlt.count(fixture) && name.rfind("alt+", 0) == 0 && bytes.size() == 2 &&
        static_cast<unsigned char>(bytes[0]) >= 0xC2) {
        if (keys.size() == 1 && keys[0].key.size() == 1 && !(keys[0].shift & ShiftAlt)) return "";
        return "an eight-bit character that does not type as text";
    }
    if (want.key == "none") return keys.empty() ? "" : "gives " + Hex(keys[0].key) + ", no key wanted";
    if (keys.size() != 1) return "gives " + std::to_string(keys.size()) + " keys";
    char scan[4];
    std::snprintf(scan, sizeof scan, "%02X", keys[0].scan);
    std::string got = Hex(keys[0].key) + " scan " + scan;
    bool anyScan = want.scan == "*" || (KeypadSendsCharacters.count(fixture) && IsKeypadCharacterKey(name) &&
                                        bytes.size() == 1 && bytes[0] != '\r');
    if (Hex(keys[0].key) != want.key || (!anyScan && scan != want.scan))
        return "gives " + got + ", wanted " + want.key + " scan " + want.scan;
    for (char bit : want.shift) {
        std::uint8_t mask = bit == 'S' ? ShiftLeft : bit == 'C' ? ShiftCtrl : ShiftAlt;
        if (!(keys[0].shift & mask)) return "gives " + got + " without " + bit;
    }
    return "";
}

TEST(RecordedKeys, EveryKeyATerminalSendsDecodesAsTheKeyTableSays) {
    std::vector<std::string> order;
    auto table = KeyTable(order);
    std::string problems;
    for (const auto& entry : fs::directory_iterator(KeysDir())) {
        if (entry.path().extension() != ".keys") continue;
        const std::string fixture = entry.path().stem();
        Recording r = Load(entry.path());
        for (const std::string& name : r.order) {
            if (!table.count(name)) continue;
            std::string problem = Check(fixture, r, name, table.at(name));
            if (!problem.empty()) problems += fixture + " " + name + ": " + problem + "\n";
        }
    }
    EXPECT_EQ(problems, "");
}

}  // namespace
}  // namespace quirls

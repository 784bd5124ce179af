// Fuzzes the key decoder with arbitrary terminal input, from the terminal and through the
// multiplexer the first byte names, fed in two reads split where it says, then timed out.
// Every key must be a valid KeyText and nothing may be left held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/keydecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using namespace quirls;
    KeyDecoder d;
    static constexpr KeyboardKind kinds[] = {KeyboardKind::Xterm, KeyboardKind::Rxvt, KeyboardKind::LinuxConsole,
                                             KeyboardKind::Unknown};
    d.SetKeyboard(KeyboardSetup{kinds[(data[0] >> 2) & 3], (data[0] & 16) != 0});
    d.SetNumLock(data[0] & 1);
    d.SetEraseChar((data[0] & 2) ? 0x08 : 0x7F);
    std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t cut = in.empty() ? 0 : data[0] % (in.size() + 1);
    std::vector<InputEvent> out;
    d.Feed(in.substr(0, cut), out);
    d.Feed(in.substr(cut), out);
    d.Timeout(out);
    if (d.Pending()) std::abort();
    for (const auto& e : out) {
        if (e.kind != InputEvent::Key) continue;
        const KeyText& k = e.key.key;
        if (k.size() != 1 && !(k.size() == 2 && k[0] == 0)) std::abort();
    }
    return 0;
}

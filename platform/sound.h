// Sound: beeps as the terminal bell.
//
// A tone is one BEL on the terminal, then a wait of its duration (the speaker's busy delay);
// the two-tone alert is therefore two BELs 100 ms apart. Every tone asked for is also
// recorded (frequency, duration), so tests can check which beeps the program gave.
#pragma once

#include <vector>

namespace quirls {

struct Tone {
    int frequency;   // Hz
    int durationMs;
    friend bool operator==(const Tone&, const Tone&) = default;
};

// The program's beep convention: through DvSound under DESQview, else the speaker; both ring
// the bell here.
void Beep(int frequency, int durationMs);
void DvSound(int frequency, int durationMs);

const std::vector<Tone>& RequestedTones();
void ClearRequestedTones();

}  // namespace quirls

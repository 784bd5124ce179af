// The in-program due check: when the earliest alarm time has passed, the two alert tones
// and the warning "Event due for " with the time, one alert at a time.
#pragma once

namespace quirls {

// Run by the clock update on even seconds while "Alarm on due reminder" is on.
void CheckDueAlarm();

}  // namespace quirls

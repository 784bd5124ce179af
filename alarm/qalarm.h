// qalarm: the resident alarm as a program: installation, the second start's report, and
// the service that keeps the queue and rings once a queued time has passed.
#pragma once

#include <string>
#include <vector>

namespace quirls {

// `arguments` without the program name; returns the exit status.
int RunQAlarm(const std::vector<std::string>& arguments);

}  // namespace quirls

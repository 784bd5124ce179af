// What a headless test does whenever the program waits with no input left: one step each
// time, in order (queue keys, read the screen or a device). Keys queued from a step are
// decoded in the state the program is in then (Num Lock, for one).
//
//   IdleScript script({[] { QueueKeys("12+30="); }, [&] { shot = ...; QueueKey("\x1b"); }});
//   RunTheTool();                        // the steps run as the tool waits
//   EXPECT_TRUE(script.Done());
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>

#include "tui/dialog.h"

namespace quirls::testing {

class IdleScript {
public:
    using Step = std::function<void()>;
    IdleScript() { SetDialogIdle(&IdleScript::Next); }
    IdleScript(std::initializer_list<Step> steps) : IdleScript() { Set(steps); }
    ~IdleScript() {
        SetDialogIdle(nullptr);
        Steps().clear();
    }
    void Set(std::initializer_list<Step> steps) { Steps().assign(steps.begin(), steps.end()); }
    bool Done() const { return Steps().empty(); }

private:
    static std::deque<Step>& Steps() {
        static std::deque<Step> steps;
        return steps;
    }
    static void Next() {
        if (Steps().empty()) return;
        Step step = std::move(Steps().front());
        Steps().pop_front();
        step();
    }
};

}  // namespace quirls::testing

// Test scaffolding for the resident alarm: a resident alarm served from a thread of the
// test process on one of the slots of the test's own runtime directory.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>
#include <string>
#include <thread>

#include "alarm/alarmserver.h"
#include "platform/alarmsocket.h"
#include "tests/platform/runtimedir_fixture.h"

namespace quirls::testing {

// A ResidentAlarm behind a real socket, served by a thread; its state is read under the
// lock the serving thread takes too. The check never runs: the tests of the hand-off look
// at what the commands did.
class ThreadAlarm : public AlarmPeerEvents {
public:
    explicit ThreadAlarm(unsigned allowedUid = OwnUserId()) : server_(allowedUid) {}
    ~ThreadAlarm() override { Stop(); }

    bool Start(int slot = FirstAlarmSlot) {
        std::string error;
        if (!server_.Listen(AlarmSlotPath(slot, true), error)) return false;
        thread_ = std::thread([this] { server_.Serve(*this); });
        return true;
    }
    void Stop() {
        if (thread_.joinable()) {
            server_.Stop();
            thread_.join();
        }
    }
    template <typename F>
    auto With(F f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(alarm_);
    }

    std::string Connected(int peer, int pid) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return alarm_.Connected(peer, pid);
    }
    std::string Received(int peer, std::string_view bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return alarm_.Received(peer, bytes);
    }
    void Closed(int peer) override {
        std::lock_guard<std::mutex> lock(mutex_);
        alarm_.Closed(peer);
    }
    int Tick() override { return 1000; }

private:
    AlarmSocketServer server_;
    std::thread thread_;
    std::mutex mutex_;
    ResidentAlarm alarm_;
};

// A listener in a slot that is not an alarm: it greets with other bytes, or with none.
class ForeignListener : public AlarmPeerEvents {
public:
    explicit ForeignListener(std::string greeting) : greeting_(std::move(greeting)) {}
    ~ForeignListener() override {
        if (thread_.joinable()) {
            server_.Stop();
            thread_.join();
        }
    }
    bool Start(int slot) {
        std::string error;
        if (!server_.Listen(AlarmSlotPath(slot, true), error)) return false;
        thread_ = std::thread([this] { server_.Serve(*this); });
        return true;
    }
    std::string Connected(int, int) override { return greeting_; }
    std::string Received(int, std::string_view) override { return ""; }
    void Closed(int) override {}
    int Tick() override { return 1000; }

private:
    std::string greeting_;
    AlarmSocketServer server_;
    std::thread thread_;
};

}  // namespace quirls::testing

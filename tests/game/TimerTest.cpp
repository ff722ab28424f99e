// Timers on a clock only the test moves (a fixed frame time and no frames drawn): when a timer
// comes due, a late one giving one message, restarting, and the two timers a fire
// slot sets.
#include "game/Clicks.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Options.h"
#include "shell/Shell.h"

#include "GLFixture.h"

#include <algorithm>
#include <vector>

namespace {

class Timers : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        Platform::Options options;
        options.FixedFrameTime = 16;
        Platform::Configure(options);
        Now = 0;
        Platform::SetClockOffset(0);
        Due();
    }
    // The platform has no call that stops a timer; a test leaves its timers a day away.
    static void Park(std::uintptr_t id) { Platform::SetTimer(TestWindow(), id, 24 * 3600 * 1000); }
    void TearDown() override {
        for (std::uintptr_t id : {3, 5, 7, 11})
            Park(id);
        Due();
        Platform::SetClockOffset(0);
        Platform::Configure(Platform::Options{});
    }
    void Advance(std::uint32_t ms) {
        Now += ms;
        Platform::SetClockOffset(Now);
    }
    // The identifiers of the timer messages waiting now, in the order they come. A timer of
    // 0 ms is due again at every look, so the look ends when an identifier comes twice.
    static std::vector<std::uintptr_t> Due() {
        std::vector<std::uintptr_t> ids;
        Platform::WindowMessage message;
        while (Platform::PeekMessage(message)) {
            if (message.Id != Platform::MsgTimer) continue;
            if (std::find(ids.begin(), ids.end(), message.WordParam) != ids.end()) break;
            ids.push_back(message.WordParam);
        }
        return ids;
    }
    std::uint32_t Now = 0;
};

using Ids = std::vector<std::uintptr_t>;

TEST_F(Timers, DueLateAndRestarted) {
    enum Action { Set, Wait };
    const struct {
        const char* What;
        Action Do;
        std::uintptr_t Id;
        std::uint32_t Ms; // the interval to set, or the time to wait
        Ids Expected;     // timer messages waiting afterwards
    } steps[] = {
        {"set 5 to 1000 ms", Set, 5, 1000, {}},
        {"one ms early", Wait, 0, 999, {}},
        {"due", Wait, 0, 1, {5}},
        {"five intervals late: one message", Wait, 0, 5000, {5}},
        {"the next interval counts from that message", Wait, 0, 999, {}},
        {"and ends on time", Wait, 0, 1, {5}},
        {"setting 5 again restarts it with the new interval", Set, 5, 300, {}},
        {"not yet", Wait, 0, 299, {}},
        {"restarted timer due", Wait, 0, 1, {5}},
        {"a second timer", Set, 7, 100, {}},
        {"only 7 is due", Wait, 0, 100, {7}},
        {"both late: one message each, in the order set", Wait, 0, 10000, {5, 7}},
    };
    for (const auto& step : steps) {
        if (step.Do == Set) Platform::SetTimer(TestWindow(), step.Id, step.Ms);
        if (step.Do == Wait) Advance(step.Ms);
        EXPECT_EQ(Due(), step.Expected) << step.What;
    }
}

TEST_F(Timers, AFireSlotSetsItsShotTimerAndATenTimesLongerSlotTimer) {
    const struct {
        std::int32_t Delay;
        std::uint32_t Shot, Slot; // the intervals the two timers must run
    } cases[] = {{50, 50, 500}, {7, 7, 70}, {0, 0, 0}, {-20, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Delay);
        ResetShellState();
        ResetFireSlots();
        Shell().EngineWindow = TestWindow();
        FireSlotState& slots = FireSlots();
        slots.CurrentSlot = 3;
        slots.SlotAmmo[3] = 1;
        slots.SlotDelay[3] = c.Delay;
        FireFromSlot();
        ASSERT_EQ(slots.SlotState, 2) << "the slot fired";
        const std::uintptr_t shot = static_cast<std::uintptr_t>(slots.ShotTimerId), slot = 3;
        if (c.Slot == 0) {
            EXPECT_EQ(Due(), (Ids{slot, shot})) << "both due at once, in the order set";
        } else {
            Advance(c.Shot - 1);
            EXPECT_EQ(Due(), Ids{});
            Advance(1);
            EXPECT_EQ(Due(), Ids{shot});
            Advance(c.Slot - c.Shot - 1);
            EXPECT_EQ(Due(), Ids{shot}) << "the shot timer repeats; late, it gives one message";
            Advance(1);
            EXPECT_EQ(Due(), Ids{slot});
        }
        Park(slot);
        Park(shot);
        Due(); // a message queued before the timers were parked is still waiting
    }
}

} // namespace

// Timers on a clock only the test moves (a fixed frame time and no frames drawn): when a timer
// comes due, a late one giving one message, restarting and killing, and the two timers a fire
// slot sets.
#include "game/Menu.h"
#include "platform/Platform.h"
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
    void TearDown() override {
        for (std::uintptr_t id = 0; id < 16; ++id)
            Platform::KillTimer(TestWindow(), id);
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

TEST_F(Timers, DueLateRestartedAndKilled) {
    enum Action { Set, Kill, Wait };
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
        {"killed 5", Kill, 5, 0, {}},
        {"7 comes, late, once; 5 never", Wait, 0, 10000, {7}},
        {"killing an unknown timer does nothing", Kill, 9, 0, {}},
        {"killed 7", Kill, 7, 0, {}},
        {"nothing left", Wait, 0, 10000, {}},
    };
    for (const auto& step : steps) {
        if (step.Do == Set) Platform::SetTimer(TestWindow(), step.Id, step.Ms);
        if (step.Do == Kill) Platform::KillTimer(TestWindow(), step.Id);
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
        ResetGameFlow();
        Shell().EngineWindow = TestWindow();
        GameFlowState& flow = GameFlow();
        flow.CurrentSlot = 3;
        flow.SlotAmmo[3] = 1;
        flow.SlotDelay[3] = c.Delay;
        FireFromSlot();
        ASSERT_EQ(flow.SlotState, 2) << "the slot fired";
        const std::uintptr_t shot = static_cast<std::uintptr_t>(flow.ShotTimerId), slot = 3;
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
        Platform::KillTimer(TestWindow(), slot);
        Platform::KillTimer(TestWindow(), shot);
        Due(); // a message queued before the kill is still waiting
    }
}

} // namespace

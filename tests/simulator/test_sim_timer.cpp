// The model's timers keep the manners of form timers: switching on a running
// timer or setting its own interval again does not push its next shot away.
#include "SimTimer.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for ms milliseconds, calling poke every 5 ms.
void Run_For(int ms, const std::function<void()> &poke)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        poke();
        QTest::qWait(5);
    }
}

} // namespace

TEST(SimTimer, RepeatedEnableOrSameIntervalDoesNotRestart)
{
    struct Case {
        const char *what;
        std::function<void(TSimTimer &)> poke;
    };
    const Case cases[] = {
        {"enabled again at every pass", [](TSimTimer &t) { t.Set_Enabled(true); }},
        {"same interval set at every pass", [](TSimTimer &t) { t.Set_Interval(40); }},
    };
    for (const Case &c : cases) {
        TSimTimer timer(40, true);
        int shots = 0;
        timer.OnTimer = [&] { ++shots; };
        Run_For(300, [&] { c.poke(timer); });
        EXPECT_GE(shots, 3) << c.what;
    }
}

TEST(SimTimer, ChangedIntervalAndDisable)
{
    TSimTimer timer(1000);
    EXPECT_FALSE(timer.Enabled());
    int shots = 0;
    timer.OnTimer = [&] { ++shots; };
    timer.Set_Enabled(true);
    timer.Set_Interval(20);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 20);
    Run_For(200, [] {});
    EXPECT_GE(shots, 3) << "a changed interval takes effect at once";
    timer.Set_Enabled(false);
    const int before = shots;
    Run_For(100, [] {});
    EXPECT_EQ(shots, before);
    timer.Set_Interval(-5);
    EXPECT_EQ(timer.Interval(), 0);
}

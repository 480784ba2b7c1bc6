// The model's timers keep the manners of form timers: switching on a running
// timer or setting its own interval again does not push its next shot away.
#include "SimTimer.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until done() holds (at most the tests' wait), calling
// poke every 5 ms meanwhile; whether it held.
bool Poke_Until(const std::function<bool()> &done, const std::function<void()> &poke)
{
    const QDeadlineTimer deadline(Test_Wait_Ms);
    while (!done() && !deadline.hasExpired()) {
        poke();
        QTest::qWait(5);
    }
    return done();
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
        (void)Poke_Until([&shots] { return shots >= 3; }, [&] { c.poke(timer); });
        EXPECT_GE(shots, 3) << c.what;
    }
}

TEST(SimTimer, ChangedIntervalAndDisable)
{
    // Started with an interval far beyond the tests' wait, then changed.
    TSimTimer timer(10 * Test_Wait_Ms);
    EXPECT_FALSE(timer.Enabled());
    int shots = 0;
    timer.OnTimer = [&] { ++shots; };
    timer.Set_Enabled(true);
    timer.Set_Interval(20);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 20);
    (void)Wait_Until([&shots] { return shots >= 3; });
    EXPECT_GE(shots, 3) << "a changed interval takes effect at once";
    timer.Set_Enabled(false);
    const int before = shots;
    // Five of its intervals pass, as another timer of that interval counts.
    int beside = 0;
    QTimer other;
    other.setTimerType(Qt::PreciseTimer);
    QObject::connect(&other, &QTimer::timeout, [&beside] { ++beside; });
    other.start(timer.Interval());
    ASSERT_TRUE(Wait_Until([&beside] { return beside >= 5; }));
    EXPECT_EQ(shots, before);
    timer.Set_Interval(-5);
    EXPECT_EQ(timer.Interval(), 0);
}

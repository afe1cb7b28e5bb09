// SegmentFit: which readings a Stop takes back out of the fit, and where segments begin.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "measure/SegmentFit.h"

namespace {

// Module time at PC second `pc` on a crystal 50 ppm fast, with a little spread so the fit has some.
double running(int pc) { return pc * (1 + 50e-6) + (pc % 3) * 1e-5; }

// Ten readings of a running module, then what `then` does, then ten more in a segment of their own.
ClockRate fitted(const std::function<void(SegmentFit&)>& then)
{
    SegmentFit fit;
    for (int pc = 0; pc < 10; ++pc)
        fit.add(pc, running(pc));
    then(fit);
    fit.breakSegment();
    for (int pc = 30; pc < 40; ++pc)
        fit.add(pc, running(pc) + 7);
    return fit.rate();
}

void expectSameFit(const ClockRate& got, const ClockRate& expected)
{
    EXPECT_EQ(got.readings, expected.readings);
    EXPECT_EQ(got.ppm, expected.ppm);
    EXPECT_EQ(got.uncertaintyPpm, expected.uncertaintyPpm);
    EXPECT_EQ(got.spanSeconds, expected.spanSeconds);
}

TEST(SegmentFit, AStopAtTheLastCountTakesThatReadingBackAndNoOther)
{
    const ClockRate withoutIt = fitted([](SegmentFit&) {});
    const struct {
        const char* name;
        std::function<void(SegmentFit&)> then;
        bool takenBack;
    } cases[] = {
        {"stopped at the last count", [](SegmentFit& fit) {
             fit.add(10, 12.5);
             EXPECT_TRUE(fit.stood(12.5));
             EXPECT_FALSE(fit.stood(12.5)) << "the module stood: the reading before stays";
         }, true},
        {"a clock step between them", [](SegmentFit& fit) {
             fit.add(10, 12.5);
             fit.breakSegment(); // a PC clock jump on a reading without a count
             EXPECT_TRUE(fit.stood(12.5));
         }, true},
        {"stopped at another count", [](SegmentFit& fit) {
             fit.add(10, 12.5);
             EXPECT_FALSE(fit.stood(12.6)) << "it ran on after that reading";
         }, false},
        {"a row that could not be read between them", [](SegmentFit& fit) {
             fit.add(10, 12.5);
             fit.keepLast();
             EXPECT_FALSE(fit.stood(12.5));
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClockRate rate = fitted(c.then);
        if (c.takenBack) {
            expectSameFit(rate, withoutIt);
        } else {
            EXPECT_EQ(rate.readings, withoutIt.readings + 1);
            EXPECT_NE(rate.ppm, withoutIt.ppm);
        }
    }
}

TEST(SegmentFit, AReadingTakenBackLeavesItsSegmentToTheNext)
{
    SegmentFit fit;
    std::vector<bool> begins;
    for (int pc = 0; pc < 3; ++pc)
        begins.push_back(fit.add(pc, running(pc)));
    fit.breakSegment();
    begins.push_back(fit.add(3, 20)); // a Reset's first reading, then found stopped there
    EXPECT_TRUE(fit.stood(20));
    begins.push_back(fit.add(5, 21));
    begins.push_back(fit.add(6, 22));
    EXPECT_EQ(begins, (std::vector<bool>{true, false, false, true, true, false}));
    EXPECT_EQ(fit.rate().readings, 5);
}

} // namespace

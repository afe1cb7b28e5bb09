// Result: a value or a failure, each side read back as it was given; the other side is not there.
#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "record/Result.h"

namespace {

Result<int> half(int number)
{
    if (number < 0)
        return Failure{"not a count: " + std::to_string(number), 2};
    if (number % 2 != 0)
        return Failure{"odd: " + std::to_string(number)};
    // The plain int converts to a value Result with status 0: half(8) is 4.
    return number / 2;
}

TEST(Result, EachSideAsItWasGiven)
{
    const struct {
        const char* name;
        int number;
        bool value;
        int status;
        const char* error;
    } cases[] = {
        {"a value", 8, true, 0, ""},
        {"a failure with the usual status", 3, false, 1, "odd: 3"},
        {"a failure with its own status", -4, false, 2, "not a count: -4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<int> result = half(c.number);
        EXPECT_EQ(static_cast<bool>(result), c.value);
        EXPECT_EQ(result.status(), c.status);
        if (c.value)
            EXPECT_EQ(*result, c.number / 2);
        else
            EXPECT_EQ(result.error(), c.error);
    }
}

TEST(Result, TheSideThatIsNotThereIsRefused)
{
    // Reading the side that is absent throws bad_variant_access, as std::get does.
    EXPECT_THROW(static_cast<void>(half(8).error()), std::bad_variant_access);
    EXPECT_THROW(static_cast<void>(*half(3)), std::bad_variant_access);
}

TEST(Result, WithoutAValueMadeEmptyItIsDone)
{
    // A default Result<> is success with status 0.
    EXPECT_TRUE(Result<>());
    EXPECT_EQ(Result<>().status(), 0);
    const Result<> failed = Failure{"cannot write run.csv: No space left on device"};
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "cannot write run.csv: No space left on device");
}

// A failure handed on by a function of another value keeps its line and its status.
TEST(Result, AFailureHandedOnKeepsItsStatus)
{
    const Result<int> failed = half(-1);
    // failure() carries the message and status 2 into a Result of another value type.
    const Result<std::unique_ptr<int>> handedOn = failed.failure();
    EXPECT_FALSE(handedOn);
    EXPECT_EQ(handedOn.status(), 2);
    EXPECT_EQ(handedOn.error(), "not a count: -1");
}

TEST(Result, AValueThatOnlyMovesIsReachedAndTakenOut)
{
    Result<std::unique_ptr<int>> result = std::make_unique<int>(7);
    ASSERT_TRUE(result);
    ASSERT_NE(result->get(), nullptr);
    // Moving out through operator* leaves the held pointer empty, as the check below shows.
    const std::unique_ptr<int> taken = std::move(*result);
    EXPECT_EQ(*taken, 7);
    EXPECT_EQ(result->get(), nullptr) << "taken out, not copied";
}

} // namespace

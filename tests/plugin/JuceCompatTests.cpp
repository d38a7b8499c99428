/*
 * Checks that the compatibility approximatelyEqual for doubles follows the framework's default
 * tolerances. These are a relative one of about one epsilon and an absolute one of the smallest
 * normal double. Infinities compare exactly, and NaN never compares equal.
 */
#include "JuceCompat.h"

#include <gtest/gtest.h>

#include <limits>

TEST (JuceCompat, approximatelyEqualFollowsTheFrameworkDefaultTolerances)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double tiny = std::numeric_limits<double>::min(); // 2.2250738585072014e-308
    constexpr double eps = std::numeric_limits<double>::epsilon();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case { double a, b; bool equal; };
    // 1 + eps lies within the relative tolerance but 1 + 4 eps does not. Near 1e300 the tolerance
    // scales with the magnitude.
    const Case cases[] = {
        { 0.0, 0.0, true },
        { 0.0, -0.0, true },
        { 1.0, 1.0 + eps, true },
        { 1.0, 1.0 + 4 * eps, false },
        { -1.0, -1.0, true },                     // JUCE 7.0.5 says false for negatives
        { -1.0, -1.0 - eps, true },
        { -1.0, 1.0, false },
        { -3.5, -3.5000001, false },
        { 0.0, tiny, true },                      // absolute tolerance: the smallest normal
        { 0.0, 2.5 * tiny, false },
        { -tiny, tiny, false },
        { inf, inf, true },                       // non-finite values compare exactly
        { -inf, -inf, true },
        { inf, -inf, false },
        { inf, 1e308, false },
        { nan, nan, false },
        { nan, 0.0, false },
        { 1e300, 1e300 * (1 + eps), true },
    };
    // Each case is checked both ways round, so the comparison must be symmetric.
    for (const auto& c : cases)
    {
        EXPECT_EQ (VeskarCompat::approximatelyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ (VeskarCompat::approximatelyEqual (c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}

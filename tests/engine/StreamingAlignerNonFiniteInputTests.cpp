// A NaN or an infinity on either input is taken in as silence: the output, at once and for the
// rest of the stream, is what the same input with zeros in its place gives.

#include "AlignerPresets.h"
#include "StreamingAligner.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
constexpr int sampleRate = 16000;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

std::vector<float> run (Veskar::StreamingAlignerSettings settings, const std::vector<float>& boom, const std::vector<float>& lav)
{
    Veskar::StreamingAligner aligner (sampleRate, settings);
    std::vector<float> out (lav.size());
    // Odd call sizes, so bursts straddle the calls.
    for (std::size_t p = 0; p < lav.size(); p += 333)
    {
        const auto n = std::min<std::size_t> (333, lav.size() - p);
        aligner.process (boom.data() + p, lav.data() + p, out.data() + p, n);
    }
    return out;
}
} // namespace

TEST (StreamingAlignerNonFiniteInput, aBurstOfNaNOrInfinityOutputsWhatZerosWouldInBothModes)
{
    const auto boom = TestSignals::speechLikeBursts (4 * sampleRate, sampleRate, 5);
    const auto lav = TestSignals::delayed (boom, 12.0);

    struct Case { const char* what; float value; bool inBoom; bool inLav; std::size_t at; };
    const Case cases[] = {
        { "NaN in the boom before the lock", notANumber, true, false, sampleRate / 2 },
        { "infinity in the lav after the lock", infinity, false, true, 3 * sampleRate },
        { "minus infinity and NaN in both", -infinity, true, true, 2 * sampleRate },
    };
    for (const auto settings : { Veskar::dialogueAlignerSettings, Veskar::musicAlignerSettings })
        for (const auto& c : cases)
        {
            auto hostileBoom = boom, hostileLav = lav, zeroedBoom = boom, zeroedLav = lav;
            for (std::size_t i = c.at; i < c.at + 700; ++i)
            {
                if (c.inBoom)
                    hostileBoom[i] = i % 2 == 0 ? c.value : notANumber, zeroedBoom[i] = 0.0f;
                if (c.inLav)
                    hostileLav[i] = c.value, zeroedLav[i] = 0.0f;
            }
            EXPECT_EQ (run (settings, hostileBoom, hostileLav), run (settings, zeroedBoom, zeroedLav))
                << c.what << (settings.holdAfterLock ? " (music)" : " (dialogue)");
        }
}

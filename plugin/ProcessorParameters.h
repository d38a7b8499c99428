#pragma once

// The processor's five parameters: their IDs, the meaning of the choice indices, the layout
// the parameter tree is built from, and the rules by which a raw value becomes a setting.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ParameterIds
{
inline constexpr const char* alignmentMode = "alignmentMode";
inline constexpr const char* interfaceLanguage = "interfaceLanguage";
inline constexpr const char* delayOffsetMs = "delayOffsetMs";
inline constexpr const char* polarityMode = "polarityMode";
inline constexpr const char* phaseAmount = "phaseAmount";

/** Every parameter ID in the order of the processor's parameter list. */
inline constexpr const char* all[] = { alignmentMode, interfaceLanguage, delayOffsetMs, polarityMode, phaseAmount };

inline constexpr int version = 1;
} // namespace ParameterIds

/** Choice index of "alignmentMode"; also indexes the per-mode engines and flags. */
enum class AlignmentMode : int { dialogue = 0, music = 1 };

/** Choice index of "polarityMode". */
enum class PolarityMode : int { automatic = 0, normal = 1, inverted = 2 };

/** Choice index of "interfaceLanguage"; only the editor acts on it. */
enum class InterfaceLanguage : int { spanish = 0, english = 1 };

/** The five parameters in list order: mode, language, trim (ms), polarity, phase amount (%).
    Allocates. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** How raw parameter values are read. A missing parameter (null) or a raw value that is not a
    finite number reads as the neutral setting: dialogue, Spanish, trim 0 ms, polarity
    automatic, amount 1. */
namespace ParameterReading
{
AlignmentMode alignmentMode (const std::atomic<float>* raw) noexcept;
InterfaceLanguage interfaceLanguage (const std::atomic<float>* raw) noexcept;
double delayOffsetMs (const std::atomic<float>* raw) noexcept;
/** The aligner's override: +1 forced normal, -1 forced inverted, 0 automatic. */
int polarityOverride (const std::atomic<float>* raw) noexcept;
/** The same choice as the setting's own value: normal, inverted or automatic. */
PolarityMode polarityMode (const std::atomic<float>* raw) noexcept;
/** The spectral stage's share of the correction, the percentage over 100 clamped to [0, 1]. */
double phaseAmount (const std::atomic<float>* raw) noexcept;
} // namespace ParameterReading

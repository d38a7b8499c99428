#pragma once

// The spectral stage's tuning for each alignment mode. Both learn continuously; dialogue keeps
// every band's correction within a quarter turn, music lets a coherent band turn by up to pi.

#include <SpectralPhaseAligner.h>

#include <numbers>

inline constexpr SpectralPhaseAlignerSettings dialogueSpectralSettings { false, 1000.0, std::numbers::pi / 4.0 };
inline constexpr SpectralPhaseAlignerSettings musicSpectralSettings { false, 1000.0, std::numbers::pi };

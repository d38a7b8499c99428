#pragma once

#include "StreamingAligner.h"

namespace Veskar
{

/** Dialogue: moving microphones. Locks on the strongest candidate and keeps tracking the delay
    along the correlation curve; never re-arms on silence. */
inline constexpr StreamingAlignerSettings dialogueAlignerSettings {
    .windowMs = 250.0,
    .hopMs = 50.0,
    .maxDelayMs = 20.0,
    .smoothing = 1.0,
    .crossfadeMs = 5.0,
    .minCorrelation = 0.35,
    .maxStepMs = 1.0,
    .trackRadiusMs = 0.25,
    .acquisitionMs = 1625.0,
    .polarityMargin = 0.12,
    .minCandidates = 1,
    .minPolarityVotes = 5,
    .maxCandidates = 64,
    .autoPolarity = true,
    .fractionalDelay = true,
    .curveTracking = true,
    .holdAfterLock = false,
    .pickStrongest = true,
    .gateOnActivity = false,
    .activityThreshold = 1e-5,
    .useOnsets = false,
    .coarseRadiusMs = 1.0,
    .weightByLevel = false,
    .silenceRearmMs = 0.0,
    .curveRadiusMs = 3.0,
    .transitionRadiusMs = 1.0,
    .transitionPenalty = 0.001,
    .maxManualOffsetMs = 20.0,
};

/** Music: static microphones. Coarse-locks on onsets, then locks on the level-weighted median of
    at least five candidates found around it, holds the lock, and re-arms after 500 ms of silence. */
inline constexpr StreamingAlignerSettings musicAlignerSettings {
    .windowMs = 250.0,
    .hopMs = 50.0,
    .maxDelayMs = 20.0,
    .smoothing = 1.0,
    .crossfadeMs = 5.0,
    .minCorrelation = 0.25,
    .maxStepMs = 1.0,
    .trackRadiusMs = 0.25,
    .acquisitionMs = 750.0,
    .polarityMargin = 0.05,
    .minCandidates = 5,
    .minPolarityVotes = 5,
    .maxCandidates = 32,
    .autoPolarity = true,
    .fractionalDelay = true,
    .curveTracking = false,
    .holdAfterLock = true,
    .pickStrongest = false,
    .gateOnActivity = true,
    .activityThreshold = 1e-5,
    .useOnsets = true,
    .coarseRadiusMs = 2.5,
    .weightByLevel = true,
    .silenceRearmMs = 500.0,
    .curveRadiusMs = 3.0,
    .transitionRadiusMs = 1.0,
    .transitionPenalty = 0.001,
    .maxManualOffsetMs = 20.0,
};

} // namespace Veskar

#pragma once

// Brings up JUCE's message manager for the whole test program, as a host would: the
// processor's parameter tree starts a timer at construction.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

inline ::testing::Environment* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace TestSupport

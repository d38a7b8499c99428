// Numbers written and read as text while the process runs under a real decimal-comma locale
// (es_ES.UTF-8, generated at build time into the directory VESKAR_TEST_LOCALE_PATH names). A
// host may set it in the C library only (setlocale) or as the global C++ locale as well; the
// saved state and the window's numbers must read and write the same under both as in the
// classic locale. The locale is process-wide, so these tests run as a program of their own,
// and each puts the classic locale back.

#include "DisplayText.h"
#include "OverlayScope.h"
#include "PluginProcessor.h"
#include "support/JuceTestEnvironment.h"
#include "support/ProcessorState.h"
#include "support/StateContainer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
constexpr auto decimalCommaLocale = "es_ES.UTF-8";

enum class LocaleReach { cLibrary, globalCppLocale };

std::string describe (LocaleReach reach)
{
    return reach == LocaleReach::cLibrary ? "setlocale" : "std::locale::global";
}

/** Switches the process to the decimal-comma locale for the life of the object. */
class DecimalCommaLocale
{
public:
    explicit DecimalCommaLocale (LocaleReach reach) : previousCLocale (std::setlocale (LC_ALL, nullptr))
    {
        ::setenv ("LOCPATH", VESKAR_TEST_LOCALE_PATH, 1);
        if (reach == LocaleReach::globalCppLocale)
        {
            // Sets the C library's locale too, as std::locale::global does for a named locale.
            previousCppLocale = std::locale::global (namedLocale());
            switched = true;
        }
        else
        {
            switched = std::setlocale (LC_ALL, decimalCommaLocale) != nullptr;
        }
    }

    ~DecimalCommaLocale()
    {
        std::locale::global (previousCppLocale);
        std::setlocale (LC_ALL, previousCLocale.c_str());
        ::unsetenv ("LOCPATH");
    }

    bool writesADecimalComma() const
    {
        return switched && std::strcmp (std::localeconv()->decimal_point, ",") == 0;
    }

private:
    static std::locale namedLocale()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The C library's newlocale never frees the search list it builds from LOCPATH.
        const __lsan::ScopedDisabler searchListIsTheCLibrarys;
#endif
        return std::locale (decimalCommaLocale);
    }

    std::string previousCLocale;
    std::locale previousCppLocale = std::locale();
    bool switched = false;
};

using ProcessorState::Values, ProcessorState::parameterValues, ProcessorState::saved;

/** Mode, language, trim, polarity and phase amount, each off its default. */
constexpr Values settings { 1.0f, 1.0f, 1.5f, 2.0f, 33.3f };

std::string describe (const Values& values)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    for (std::size_t i = 0; i < values.size(); ++i)
        text << (i == 0 ? "" : ", ") << ParameterIds::all[i] << " " << values[i];
    return text.str();
}

/** Every parameter moved to `settings`, through the host's normalised values. */
void moveEveryParameter (VeskarAudioProcessor& processor)
{
    for (std::size_t i = 0; i < settings.size(); ++i)
    {
        auto* parameter = processor.parameters.getParameter (ParameterIds::all[i]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (settings[i]));
    }
}

/** The values a fresh instance takes from the block. */
Values restoredFrom (const juce::MemoryBlock& block)
{
    VeskarAudioProcessor processor;
    ProcessorState::restore (processor, block);
    return parameterValues (processor);
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}

void PrintTo (LocaleReach reach, std::ostream* out)
{
    *out << describe (reach);
}

class UnderADecimalCommaLocale : public ::testing::TestWithParam<LocaleReach>
{
};

INSTANTIATE_TEST_SUITE_P (EveryWayAHostSetsIt, UnderADecimalCommaLocale,
                          ::testing::Values (LocaleReach::cLibrary, LocaleReach::globalCppLocale),
                          [] (const auto& info) { return info.param == LocaleReach::cLibrary ? "setlocale" : "globalCppLocale"; });
} // namespace

TEST_P (UnderADecimalCommaLocale, aSavedStateRestoresEveryValueAndSavesTheSameBytesAsInTheClassicLocale)
{
    VeskarAudioProcessor source;
    moveEveryParameter (source);
    const auto classicBlock = saved (source);
    const auto classicValues = restoredFrom (classicBlock);
    ASSERT_EQ (classicValues, parameterValues (source)) << describe (classicValues);

    juce::MemoryBlock savedHere;
    {
        const DecimalCommaLocale locale (GetParam());
        ASSERT_TRUE (locale.writesADecimalComma()) << "the " << decimalCommaLocale << " locale under " << VESKAR_TEST_LOCALE_PATH;

        const auto classicRestoredHere = restoredFrom (classicBlock);
        EXPECT_EQ (classicRestoredHere, classicValues)
            << "saved in the classic locale, restored under " << describe (GetParam()) << ": " << describe (classicRestoredHere);

        savedHere = saved (source);
        EXPECT_EQ (textOf (savedHere), textOf (classicBlock)) << "saved under " << describe (GetParam());
        const auto restoredHere = restoredFrom (savedHere);
        EXPECT_EQ (restoredHere, classicValues)
            << "saved and restored under " << describe (GetParam()) << ": " << describe (restoredHere);

        // The language property a restore adds to the root is saved as a number too.
        VeskarAudioProcessor restored;
        ProcessorState::restore (restored, classicBlock);
        const auto resaved = textOf (saved (restored));
        EXPECT_TRUE (resaved.contains ("<VeskarState interfaceLanguage=\"0.0\">")) << resaved;
    }

    const auto restoredInClassic = restoredFrom (savedHere);
    EXPECT_EQ (restoredInClassic, classicValues)
        << "saved under " << describe (GetParam()) << ", restored in the classic locale: " << describe (restoredInClassic);
}

TEST_P (UnderADecimalCommaLocale, valuesWrittenWithADecimalPointOrPaddedWithWhiteSpaceAreRead)
{
    const auto block = [] (const std::string& value)
    {
        return StateContainer::aroundBytes ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"" + value + "\"/></VeskarState>");
    };

    const DecimalCommaLocale locale (GetParam());
    ASSERT_TRUE (locale.writesADecimalComma());

    struct Case { const char* text; float trim; };
    const Case cases[] = {
        { "-4.25", -4.25f }, { " 7.5 ", 7.5f }, { "+1.5", 1.5f }, { "1.25e1", 12.5f }, { ".5", 0.5f },
        { "1,5", 0.0f }, { "+-1.5", 0.0f }, { "1.5x", 0.0f }, { "nan", 0.0f }, { "1e999", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (restoredFrom (block (c.text))[2], c.trim) << "value \"" << c.text << "\" under " << describe (GetParam());
}

TEST_P (UnderADecimalCommaLocale, theWindowsNumbersKeepTheirDecimalPoint)
{
    const DecimalCommaLocale locale (GetParam());
    ASSERT_TRUE (locale.writesADecimalComma());

    EXPECT_EQ (DisplayText::signedMilliseconds (-1.5), "-1.50 ms");
    EXPECT_EQ (DisplayText::signedMilliseconds (12.345), "+12.35 ms");
    EXPECT_EQ (DisplayText::twoDecimals (0.87), "0.87");
    EXPECT_EQ (DisplayText::twoDecimals (48000.0), "48000.00");
    EXPECT_EQ (OverlayScope::timeLabel (1, 21.0), "5.25 ms");
    EXPECT_EQ (OverlayScope::timeLabel (2, OverlayScope::timeWindowMs (4096, 384000.0)), "5.33333 ms");
    EXPECT_EQ (OverlayScope::timeLabel (4, 2500.0), "2500 ms");
}

TEST_P (UnderADecimalCommaLocale, theFloatParametersTextReadsBackAsTheSameValue)
{
    VeskarAudioProcessor processor;
    const DecimalCommaLocale locale (GetParam());
    ASSERT_TRUE (locale.writesADecimalComma());

    // What a host shows for a value, and what it sets when that text is typed back in.
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { ParameterIds::delayOffsetMs, -1.5f, "-1.50" }, { ParameterIds::delayOffsetMs, 12.34f, "12.34" },
        { ParameterIds::phaseAmount, 33.3f, "33.3" }, { ParameterIds::phaseAmount, 100.0f, "100.0" },
    };
    for (const auto& c : cases)
    {
        auto* parameter = processor.parameters.getParameter (c.id);
        const auto normalised = parameter->convertTo0to1 (c.value);
        const auto text = parameter->getText (normalised, 0);
        EXPECT_EQ (text.toStdString(), c.text) << c.id << " under " << describe (GetParam());
        EXPECT_FLOAT_EQ (parameter->getValueForText (text), normalised) << c.id << " \"" << text << "\"";
    }
}

// The standalone application's settings file, damaged or in a form the framework never writes:
// the check that opens it, on files in a temporary folder, and the built application started on
// the files that once stopped it or cost the user their settings (kept with the other wrappers'
// finds), as a user starts it. The test run gives these tests a virtual display of their own.

#include "wrappers/StandaloneSettings.h"

#include "support/JuceTestEnvironment.h"
#include "support/RunningApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace
{
// The application name and suffix set in optionsIn, joined, so the file written here is the one
// StandaloneSettings::open looks for.
const juce::String settingsName = "Quorlin Tessary.settings";

juce::MemoryBlock keptFind (const char* name)
{
    juce::MemoryBlock bytes;
    // If the named file cannot be read, the block stays empty, and the tests' ASSERT_GT on the
    // size catches that.
    juce::File (VESKAR_DAMAGED_SETTINGS_DIR).getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // The size is the UTF-8 byte count, so the block holds the text without a terminating zero.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** A settings file as the framework writes one, holding the values. */
juce::MemoryBlock settingsFile (std::initializer_list<const char*> values)
{
    // Each value goes on its own line under the PROPERTIES root, indented two spaces.
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (const auto* value : values)
        text << "  " << value << "\n";
    return bytesOf (text + "</PROPERTIES>\n");
}

/** The bytes the framework saves as a settings file, holding what `fill` sets. */
juce::MemoryBlock writtenByTheFramework (const std::function<void (juce::PropertiesFile&)>& fill)
{
    const juce::TemporaryFile file (".settings");
    {
        juce::PropertiesFile settings (file.getFile(), {});
        fill (settings);
        settings.save();
    }
    juce::MemoryBlock bytes;
    file.getFile().loadFileAsData (bytes);
    return bytes;
}

// The number before the dot is the declared byte count: eight bytes are 64 bits, and the eleven
// base-64 characters carry 66 bits, enough to hold them. The negative and oversized counts in the
// cases below break this rule.
const char* const goodState = R"(<VALUE name="filterState" val="8.AAAAAAAAAAA"/>)";
const char* const goodAudioSetup = R"(<VALUE name="audioSetup"><DEVICESETUP deviceType="ALSA" audioDeviceRate="48000.0"/></VALUE>)";
const char* const windowPosition = R"(<VALUE name="windowX" val="12"/>)";

/** An audio set-up as the player saves one: a device name beyond ASCII, and a MIDI input whose
    attributes are long enough for the framework to wrap them over lines in the file. */
std::unique_ptr<juce::XmlElement> playersAudioSetup()
{
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "ALSA");
    setup->setAttribute ("audioDeviceName", juce::String::fromUTF8 ("Tarjeta de sonido \xe2\x80\x94 USB"));
    auto* midi = setup->createNewChildElement ("MIDIINPUT");
    midi->setAttribute ("identifier", "usb-0000:00:14.0-2.1:1.0-seq-client-24-port-0-keystation-88-mk3");
    midi->setAttribute ("name", "Keystation");
    return setup;
}

// Holds a quote, an ampersand, an angle bracket and a tab, which the writer must escape, so
// reading it back shows the escaping round-trips.
const char* const oddStateFileName = "/home/jos\xc3\xa9/tomas/escena \"12\" & <b>\t.state";

juce::MemoryBlock fileTheFrameworkWrote()
{
    return writtenByTheFramework ([] (juce::PropertiesFile& settings) {
        // Stored as an XML child of the value rather than as text. The case table expects the
        // element's text form back.
        settings.setValue ("audioSetup", playersAudioSetup().get());
        settings.setValue ("filterState", "8.AAAAAAAAAAA");
        settings.setValue ("lastStateFile", juce::String::fromUTF8 (oddStateFileName));
        // Stored as a number and read back as the string "12".
        settings.setValue ("windowX", 12);
    });
}

juce::MemoryBlock randomBytes()
{
    // The fixed seed gives the same 4096 bytes on every run, each anywhere from 0 to 255.
    juce::Random random (17);
    juce::MemoryBlock bytes (4096);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (random.nextInt (256));
    return bytes;
}

juce::MemoryBlock beyondTheSizeLimit()
{
    // The comment alone holds maxFileBytes characters, so with its markers and the rest of the
    // file the whole file is bigger than the limit.
    const auto comment = "<!--" + juce::String::repeatedString ("x", static_cast<int> (StandaloneSettings::maxFileBytes)) + "-->";
    return settingsFile ({ windowPosition, comment.toRawUTF8() });
}

/** The copies of the settings file set aside in the folder, other than `earlier`. */
juce::Array<juce::File> copiesAside (const juce::File& folder, const juce::File& earlier)
{
    juce::Array<juce::File> copies;
    // The pattern matches ".damaged" and any longer name that starts with it. Leaving out
    // `earlier` counts only the copies this open made, and a default juce::File matches no
    // existing file.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, settingsName + ".damaged*"))
        if (file != earlier)
            copies.add (file);
    return copies;
}

::testing::AssertionResult holdsTheBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock content;
    if (! file.loadFileAsData (content))
        return ::testing::AssertionFailure() << file.getFullPathName() << " cannot be read";
    // Reports the two sizes, so a mismatch can be told apart from a file that cannot be read.
    if (content != bytes)
        return ::testing::AssertionFailure() << file.getFullPathName() << " holds " << content.getSize()
                                             << " bytes other than the " << bytes.getSize() << " expected";
    return ::testing::AssertionSuccess();
}

// ---- the check on files in a folder -------------------------------------------------------

enum class Outcome
{
    readAsItIs,  // untouched, every value read
    movedAside,  // renamed beside itself, the settings start empty
    copiedAside, // copied beside itself, then written again with the values kept
};

/** A value the settings must hold once opened, and still hold once saved. */
struct KeptValue
{
    const char* key;
    const char* value; // UTF-8
};

struct SettingsCase
{
    // The case name is also the test's name in the suite.
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    Outcome outcome;
    std::vector<KeptValue> keptValues {};
    // Keys that must be missing both after opening and after saving again.
    std::vector<const char*> leftOutValues {};
    // When set, a file already sits at the ".damaged" name, so the new copy must take another name
    // and leave that file alone.
    bool earlierCopyBeside = false;
};

const char* const audioSetupText = R"(<DEVICESETUP deviceType="ALSA" audioDeviceRate="48000.0"/>)";

// Each row gives the bytes to start from, what the check must do with them, and the values that
// must survive or be dropped. Example: "-4.AAAA" declares a negative byte count, so filterState is
// dropped, audioSetup and windowX are kept, and the file is copied aside before being written
// again.
const SettingsCase settingsCases[] = {
    { "fileTheFrameworkWrote", fileTheFrameworkWrote, Outcome::readAsItIs,
      { { "audioSetup", R"(<DEVICESETUP deviceType="ALSA" audioDeviceName="Tarjeta de sonido &#8212; USB">)"
                        R"(<MIDIINPUT identifier="usb-0000:00:14.0-2.1:1.0-seq-client-24-port-0-keystation-88-mk3" name="Keystation"/>)"
                        "</DEVICESETUP>" },
        { "filterState", "8.AAAAAAAAAAA" }, { "lastStateFile", oddStateFileName }, { "windowX", "12" } } },
    { "keptHangFind", [] { return keptFind ("standalone-hang.settings"); }, Outcome::movedAside },
    { "keptNegativeByteCountFind", [] { return keptFind ("standalone-negative-byte-count.settings"); },
      Outcome::copiedAside, {}, { "filterState" } },
    { "randomBytes", randomBytes, Outcome::movedAside },
    { "anotherRootElement", [] { return bytesOf (R"(<VALUES><VALUE name="windowX" val="12"/></VALUES>)"); },
      Outcome::movedAside },
    { "largerThanTheLimit", beyondTheSizeLimit, Outcome::movedAside },
    { "stateWithANegativeByteCount",
      [] { return settingsFile ({ goodAudioSetup, R"(<VALUE name="filterState" val="-4.AAAA"/>)", windowPosition }); },
      Outcome::copiedAside, { { "audioSetup", audioSetupText }, { "windowX", "12" } }, { "filterState" } },
    { "stateDeclaringMoreThanItsCharactersCarry",
      [] { return settingsFile ({ goodAudioSetup, R"(<VALUE name="filterState" val="4000.AAAA"/>)", windowPosition }); },
      Outcome::copiedAside, { { "audioSetup", audioSetupText }, { "windowX", "12" } }, { "filterState" } },
    { "audioSetupThatIsNotXml",
      [] { return settingsFile ({ R"(<VALUE name="audioSetup" val="&lt;DEVICESETUP deviceType=&quot;ALSA"/>)", goodState, windowPosition }); },
      Outcome::copiedAside, { { "filterState", "8.AAAAAAAAAAA" }, { "windowX", "12" } }, { "audioSetup" } },
    { "audioSetupAsTextInTheWritersOwnForm",
      [] { return settingsFile ({ R"(<VALUE name="audioSetup" val="&lt;DEVICESETUP deviceType=&quot;ALSA&quot; audioDeviceRate=&quot;48000.0&quot;/&gt;"/>)" }); },
      Outcome::copiedAside, { { "audioSetup", audioSetupText } } },
    { "instructionThenTextInTheFile", [] { return keptFind ("start-pi-then-text.settings"); },
      Outcome::copiedAside, { { "windowX", "5" } } },
    { "instructionAndTextInTheAudioSetup", [] { return keptFind ("start-pi-in-audio-setup-value.settings"); },
      Outcome::copiedAside, {}, { "audioSetup" } },
    { "instructionAndTextInAValue", [] { return keptFind ("quit-pi-in-value.settings"); },
      Outcome::copiedAside, {}, { "lastStateFile" } },
    { "textBeforeALongAttributeList", [] { return keptFind ("start-text-before-long-attributes.settings"); },
      Outcome::copiedAside,
      { { "lastStateFile", "/home/ana/takes/scene 12.state" },
        { "audioSetup", R"(<DEVICESETUP><MIDIINPUT identifier="usb-0000:00:14.0-2.1:1.0-seq-client-24-port-0-keystation-88-mk3" name="Keystation"/></DEVICESETUP>)" } } },
    { "commentsAndCdataInTheAudioSetup",
      [] { return settingsFile ({ R"(<VALUE name="audioSetup"><!-- set up by hand --><DEVICESETUP deviceType="ALSA" audioDeviceRate="48000.0"><![CDATA[x]]></DEVICESETUP></VALUE>)" }); },
      Outcome::copiedAside, { { "audioSetup", audioSetupText } } },
    { "elementNameBeyondAscii", [] { return keptFind ("loss-non-ascii-element-name.settings"); },
      Outcome::copiedAside,
      { { "windowX", "100" }, { "lastStateFile", "/home/jos\xc3\xa9/t.state" }, { "shouldMuteInput", "0" } } },
    { "attributeNameBeyondAscii", [] { return keptFind ("loss-non-ascii-attribute-name.settings"); },
      Outcome::copiedAside,
      { { "windowX", "100" }, { "lastStateFile", "/home/jos\xc3\xa9/t.state" }, { "shouldMuteInput", "0" } } },
    { "laterValueOfANameReplacesAnEarlier",
      [] { return settingsFile ({ R"(<VALUE name="windowX" val="1"/>)", R"(<value name="windowX" val="2"/>)" }); },
      Outcome::copiedAside, { { "windowX", "2" } } },
    { "earlierCopyBesideAFileMovedAside", [] { return keptFind ("standalone-hang.settings"); },
      Outcome::movedAside, {}, {}, true },
    { "earlierCopyBesideAFileCopiedAside", [] { return keptFind ("standalone-negative-byte-count.settings"); },
      Outcome::copiedAside, {}, { "filterState" }, true },
};

// Lets the test framework print a case by its name instead of dumping the struct's bytes, which
// include a std::function.
void PrintTo (const SettingsCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// Options under which a PropertiesFile opens settingsName inside the scratch folder rather than in
// the user's own configuration.
juce::PropertiesFile::Options optionsIn (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quorlin Tessary";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    return options;
}

void expectHolds (const juce::PropertySet& settings, const SettingsCase& testCase)
{
    // The "(none)" default makes a missing key fail with a visible value instead of matching an
    // empty one.
    for (const auto& kept : testCase.keptValues)
        EXPECT_EQ (settings.getValue (kept.key, "(none)"), juce::String::fromUTF8 (kept.value)) << kept.key;
    for (const auto* key : testCase.leftOutValues)
        EXPECT_FALSE (settings.containsKey (key)) << key;
}

class StandaloneSettingsFile : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P (StandaloneSettingsFile, opensWithoutHarmAndKeepsTheUsersBytes)
{
    const auto& testCase = GetParam();
    const TestSupport::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile (settingsName);
    // Each case builds its bytes fresh, so no case can change another's original.
    const auto original = testCase.bytes();
    ASSERT_GT (original.getSize(), 0u);
    ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));
    const auto earlier = scratch.folder.getChildFile (settingsName + ".damaged");
    if (testCase.earlierCopyBeside)
        ASSERT_TRUE (earlier.replaceWithText ("an earlier copy"));
    const auto options = optionsIn (scratch.folder);

    juce::StringArray report;
    {
        // The settings are read and checked inside this scope so the object is gone before the
        // file and the copies are looked at.
        auto opened = StandaloneSettings::open (options);
        ASSERT_NE (opened.settings, nullptr);
        report = opened.report;
        expectHolds (*opened.settings, testCase);
        if (testCase.outcome == Outcome::movedAside)
            EXPECT_EQ (opened.settings->getAllProperties().size(), 0);
        // Only a file moved aside leaves no file at its own name. A copied-aside file is written
        // again in place.
        EXPECT_EQ (file.exists(), testCase.outcome != Outcome::movedAside);
        // Saving here is what makes a copied-aside file hold the kept values, which the reread at
        // the end of the test checks.
        opened.settings->save();
    } // saved as the application saves when it quits

    // The check reports something exactly when it moved or copied the file; a file read as it is
    // gives an empty report.
    EXPECT_EQ (report.isEmpty(), testCase.outcome == Outcome::readAsItIs) << report.joinIntoString ("\n");
    const auto copies = copiesAside (scratch.folder, testCase.earlierCopyBeside ? earlier : juce::File());
    if (testCase.outcome == Outcome::readAsItIs)
    {
        EXPECT_TRUE (copies.isEmpty());
        EXPECT_TRUE (holdsTheBytes (file, original));
    }
    else
    {
        // One copy exactly, holding the user's original bytes, and the report must name its path
        // so the user can find it.
        ASSERT_EQ (copies.size(), 1);
        EXPECT_TRUE (holdsTheBytes (copies[0], original));
        EXPECT_TRUE (report.joinIntoString ("\n").contains (copies[0].getFullPathName())) << report.joinIntoString ("\n");
    }
    if (testCase.outcome != Outcome::movedAside)
        expectHolds (juce::PropertiesFile (file, options), testCase);
    if (testCase.earlierCopyBeside)
        EXPECT_EQ (earlier.loadFileAsString(), "an earlier copy");

    // What the application saved opens as it is the next time.
    const auto reopened = StandaloneSettings::open (options);
    EXPECT_TRUE (reopened.report.isEmpty()) << reopened.report.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Cases, StandaloneSettingsFile, ::testing::ValuesIn (settingsCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---- the built application ------------------------------------------------------------------

/** A settings file the application starts on: one that once stopped it or cost the user their
    settings, or one the framework wrote. */
struct StartingFile
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    /** The "lastStateFile" value it holds (UTF-8), empty when it holds none that can be kept. */
    const char* lastStateFile;
    // False only for a file the framework wrote itself, which must start without a copy being
    // made.
    bool copiedAside = true;
};

void PrintTo (const StartingFile& file, std::ostream* out)
{
    *out << file.name;
}

StartingFile keptFindFile (const char* name, const char* lastStateFile = "")
{
    // By default the test expects no lastStateFile value, so only a copy beside the file can prove
    // the user's settings were kept.
    return { name, [name] { return keptFind (name); }, lastStateFile };
}

/** The user's "lastStateFile" is still in the settings file, or the file's bytes are kept in a
    copy beside it. */
::testing::AssertionResult keepsTheUsersSettings (const juce::File& settings, const StartingFile& start, const juce::MemoryBlock& original)
{
    const auto lastStateFile = juce::String::fromUTF8 (start.lastStateFile);
    // Checked first: the value still being in the rewritten file is enough. Otherwise a
    // byte-for-byte copy of the original must exist.
    if (lastStateFile.isNotEmpty() && juce::PropertiesFile (settings, {}).getValue ("lastStateFile") == lastStateFile)
        return ::testing::AssertionSuccess();
    for (const auto& copy : copiesAside (settings.getParentDirectory(), {}))
        if (holdsTheBytes (copy, original))
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "neither the last state file nor a copy of the settings file is kept";
}

class StandaloneApplicationStarting : public ::testing::TestWithParam<StartingFile>
{
};

TEST_P (StandaloneApplicationStarting, runsIdleQuitsAndKeepsTheUsersSettings)
{
    const auto& start = GetParam();
    const TestSupport::ScratchFolder home;
    // The settings path under the home folder handed to RunningApplication below.
    const auto settings = home.folder.getChildFile (".config").getChildFile (settingsName);
    const auto damagedCopy = settings.getSiblingFile (settingsName + ".damaged");
    const auto original = start.bytes();
    ASSERT_GT (original.getSize(), 0u);
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithData (original.getData(), original.getSize()));
    const auto log = [&] { return home.folder.getChildFile ("application.log").loadFileAsString(); };

    TestSupport::RunningApplication application (VESKAR_STANDALONE_BINARY, home.folder);
    ASSERT_TRUE (application.started());
    // A loaded machine may take a while to start it: wait for the file to be set aside, then
    // give the window time to open.
    for (int waited = 0; waited < 15000 && start.copiedAside && ! damagedCopy.exists() && application.howItEnded().empty(); waited += 100)
        juce::Thread::sleep (100);
    // Two more seconds once the copy has appeared, or five seconds flat when none is expected and
    // there is nothing to wait on.
    juce::Thread::sleep (start.copiedAside ? 2000 : 5000);
    ASSERT_EQ (application.howItEnded(), "") << log();

    // Less than half a processor second in one second of wall time shows the application idling
    // rather than spinning.
    EXPECT_LT (application.processorSecondsInOneSecond(), 0.5) << "processor seconds used in one second";

    application.interrupt();
    // The interrupt must give a clean exit within 20 s, which is also when the application writes
    // its settings.
    ASSERT_EQ (application.waitUntilEnded (20000), "exited with 0") << log();
    EXPECT_TRUE (keepsTheUsersSettings (settings, start, original)) << log();
    // Copies must be present exactly when this file is one that gets copied aside.
    EXPECT_EQ (copiesAside (settings.getParentDirectory(), {}).isEmpty(), ! start.copiedAside) << log();
}

INSTANTIATE_TEST_SUITE_P (Kept, StandaloneApplicationStarting,
                          ::testing::Values (keptFindFile ("standalone-hang.settings"),
                                             keptFindFile ("standalone-negative-byte-count.settings"),
                                             keptFindFile ("start-pi-then-text.settings"),
                                             keptFindFile ("start-pi-in-audio-setup-value.settings"),
                                             keptFindFile ("quit-pi-in-value.settings"),
                                             keptFindFile ("start-text-before-long-attributes.settings", "/home/ana/takes/scene 12.state"),
                                             keptFindFile ("loss-non-ascii-element-name.settings", "/home/jos\xc3\xa9/t.state"),
                                             keptFindFile ("loss-non-ascii-attribute-name.settings", "/home/jos\xc3\xa9/t.state")),
                          [] (const auto& info) {
                              // Drops the extension and turns hyphens into underscores, giving
                              // names the test framework accepts: "standalone-hang.settings"
                              // becomes "standalone_hang".
                              return juce::String (info.param.name).upToFirstOccurrenceOf (".", false, false).replaceCharacter ('-', '_').toStdString();
                          });

INSTANTIATE_TEST_SUITE_P (Control, StandaloneApplicationStarting,
                          ::testing::Values (StartingFile { "fileTheFrameworkWrote", fileTheFrameworkWrote, oddStateFileName, false }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

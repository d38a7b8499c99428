// The standalone application's settings file, damaged: the check that opens it, on files in a
// temporary folder, and the built application started on the damaged files that once stopped it
// (kept with the other wrappers' finds), as a user starts it. The test run gives these tests a
// virtual display of their own.

#include "wrappers/StandaloneSettings.h"

#include "support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
const juce::String settingsName = "Quorlin Tessary.settings";

juce::MemoryBlock keptFind (const char* name)
{
    juce::MemoryBlock bytes;
    juce::File (VESKAR_DAMAGED_SETTINGS_DIR).getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** A settings file as the framework writes one, holding the values. */
juce::MemoryBlock settingsFile (std::initializer_list<const char*> values)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (const auto* value : values)
        text << "  " << value << "\n";
    return bytesOf (text + "</PROPERTIES>\n");
}

const char* const goodState = R"(<VALUE name="filterState" val="8.AAAAAAAAAAA"/>)";
const char* const goodAudioSetup = R"(<VALUE name="audioSetup"><DEVICESETUP deviceType="ALSA" audioDeviceRate="48000.0"/></VALUE>)";
const char* const windowPosition = R"(<VALUE name="windowX" val="12"/>)";

juce::MemoryBlock randomBytes()
{
    juce::Random random (17);
    juce::MemoryBlock bytes (4096);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (random.nextInt (256));
    return bytes;
}

juce::MemoryBlock beyondTheSizeLimit()
{
    const auto comment = "<!--" + juce::String::repeatedString ("x", static_cast<int> (StandaloneSettings::maxFileBytes)) + "-->";
    return settingsFile ({ windowPosition, comment.toRawUTF8() });
}

/** A temporary folder, removed with what it holds. */
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("standalone-settings", {}, false);
};

/** The copies of the settings file set aside in the folder, other than `earlier`. */
juce::Array<juce::File> copiesAside (const juce::File& folder, const juce::File& earlier)
{
    juce::Array<juce::File> copies;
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
    if (content != bytes)
        return ::testing::AssertionFailure() << file.getFullPathName() << " holds " << content.getSize()
                                             << " bytes other than the " << bytes.getSize() << " expected";
    return ::testing::AssertionSuccess();
}

// ---- the check on files in a folder -------------------------------------------------------

enum class Outcome
{
    readAsItIs,    // untouched, every value read
    movedAside,    // renamed beside itself, the settings start empty
    valuesLeftOut, // copied beside itself, the refused values left out of the settings
};

struct SettingsCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    Outcome outcome;
    std::vector<const char*> keptValues {};
    std::vector<const char*> leftOutValues {};
    bool earlierCopyBeside = false;
};

const SettingsCase settingsCases[] = {
    { "goodFile", [] { return settingsFile ({ goodAudioSetup, goodState, windowPosition }); },
      Outcome::readAsItIs, { "audioSetup", "filterState", "windowX" } },
    { "keptHangFind", [] { return keptFind ("standalone-hang.settings"); }, Outcome::movedAside },
    { "keptNegativeByteCountFind", [] { return keptFind ("standalone-negative-byte-count.settings"); },
      Outcome::valuesLeftOut, {}, { "filterState" } },
    { "randomBytes", randomBytes, Outcome::movedAside },
    { "anotherRootElement", [] { return bytesOf (R"(<VALUES><VALUE name="windowX" val="12"/></VALUES>)"); },
      Outcome::movedAside },
    { "largerThanTheLimit", beyondTheSizeLimit, Outcome::movedAside },
    { "stateWithANegativeByteCount",
      [] { return settingsFile ({ goodAudioSetup, R"(<VALUE name="filterState" val="-4.AAAA"/>)", windowPosition }); },
      Outcome::valuesLeftOut, { "audioSetup", "windowX" }, { "filterState" } },
    { "stateDeclaringMoreThanItsCharactersCarry",
      [] { return settingsFile ({ goodAudioSetup, R"(<VALUE name="filterState" val="4000.AAAA"/>)", windowPosition }); },
      Outcome::valuesLeftOut, { "audioSetup", "windowX" }, { "filterState" } },
    { "audioSetupThatIsNotXml",
      [] { return settingsFile ({ R"(<VALUE name="audioSetup" val="&lt;DEVICESETUP deviceType=&quot;ALSA"/>)", goodState, windowPosition }); },
      Outcome::valuesLeftOut, { "filterState", "windowX" }, { "audioSetup" } },
    { "earlierCopyBesideAFileMovedAside", [] { return keptFind ("standalone-hang.settings"); },
      Outcome::movedAside, {}, {}, true },
    { "earlierCopyBesideAFileCopiedAside", [] { return keptFind ("standalone-negative-byte-count.settings"); },
      Outcome::valuesLeftOut, {}, { "filterState" }, true },
};

void PrintTo (const SettingsCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class StandaloneSettingsFile : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P (StandaloneSettingsFile, opensWithoutHarmAndKeepsTheUsersBytes)
{
    const auto& testCase = GetParam();
    const ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile (settingsName);
    const auto original = testCase.bytes();
    ASSERT_GT (original.getSize(), 0u);
    ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));
    const auto earlier = scratch.folder.getChildFile (settingsName + ".damaged");
    if (testCase.earlierCopyBeside)
        ASSERT_TRUE (earlier.replaceWithText ("an earlier copy"));

    juce::PropertiesFile::Options options;
    options.applicationName = "Quorlin Tessary";
    options.filenameSuffix = ".settings";
    options.folderName = scratch.folder.getFullPathName();

    juce::StringArray report;
    {
        auto opened = StandaloneSettings::open (options);
        ASSERT_NE (opened.settings, nullptr);
        report = opened.report;
        for (const auto* key : testCase.keptValues)
            EXPECT_TRUE (opened.settings->containsKey (key)) << key;
        for (const auto* key : testCase.leftOutValues)
            EXPECT_FALSE (opened.settings->containsKey (key)) << key;
        if (testCase.outcome == Outcome::movedAside)
            EXPECT_EQ (opened.settings->getAllProperties().size(), 0);
    } // closing saves what changed, as the application does when it quits

    EXPECT_EQ (report.isEmpty(), testCase.outcome == Outcome::readAsItIs) << report.joinIntoString ("\n");
    const auto copies = copiesAside (scratch.folder, testCase.earlierCopyBeside ? earlier : juce::File());
    if (testCase.outcome == Outcome::readAsItIs)
    {
        EXPECT_TRUE (copies.isEmpty());
        EXPECT_TRUE (holdsTheBytes (file, original));
    }
    else
    {
        ASSERT_EQ (copies.size(), 1);
        EXPECT_TRUE (holdsTheBytes (copies[0], original));
        EXPECT_TRUE (report.joinIntoString ("\n").contains (copies[0].getFullPathName())) << report.joinIntoString ("\n");
    }
    EXPECT_EQ (file.exists(), testCase.outcome != Outcome::movedAside);
    if (testCase.outcome == Outcome::valuesLeftOut)
    {
        const juce::PropertiesFile saved (file, options);
        for (const auto* key : testCase.keptValues)
            EXPECT_TRUE (saved.containsKey (key)) << key;
        for (const auto* key : testCase.leftOutValues)
            EXPECT_FALSE (saved.containsKey (key)) << key;
    }
    if (testCase.earlierCopyBeside)
        EXPECT_EQ (earlier.loadFileAsString(), "an earlier copy");
}

INSTANTIATE_TEST_SUITE_P (Cases, StandaloneSettingsFile, ::testing::ValuesIn (settingsCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---- the built application ------------------------------------------------------------------

/** The built application, started with HOME at `home` as a user starts it; killed at the end. */
class RunningApplication
{
public:
    explicit RunningApplication (const juce::File& home)
    {
        std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString() };
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (! juce::String (*variable).startsWith ("HOME="))
                environment.emplace_back (*variable);
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back (variable.data());
        envp.push_back (nullptr);

        std::string program = VESKAR_STANDALONE_BINARY;
        char* argv[] = { program.data(), nullptr };
        const auto log = home.getChildFile ("application.log").getFullPathName();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningApplication()
    {
        if (pid > 0 && ! ended)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    /** Empty while the application runs, otherwise how it ended. */
    std::string howItEnded()
    {
        int status = 0;
        if (! ended && waitpid (pid, &status, WNOHANG) == pid)
        {
            ended = true;
            ending = WIFSIGNALED (status) ? "killed by signal " + std::to_string (WTERMSIG (status))
                                          : "exited with " + std::to_string (WEXITSTATUS (status));
        }
        return ending;
    }

    /** Processor time the application has used, in seconds (user and system, from /proc). */
    double processorSeconds() const
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // The fields after the command name, which ends at the last ')': state is the first,
        // utime the twelfth and stime the thirteenth.
        std::istringstream fields (stat.fromLastOccurrenceOf (")", false, false).toStdString());
        std::string field;
        long long ticks = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i >= 12)
                ticks += std::stoll (field);
        return static_cast<double> (ticks) / static_cast<double> (sysconf (_SC_CLK_TCK));
    }

private:
    pid_t pid = 0;
    bool ended = false;
    std::string ending;
};

class StandaloneApplicationOnAKeptFind : public ::testing::TestWithParam<const char*>
{
};

TEST_P (StandaloneApplicationOnAKeptFind, runsIdleAndKeepsTheDamagedFile)
{
    const ScratchFolder home;
    const auto settings = home.folder.getChildFile (".config").getChildFile (settingsName);
    const auto damagedCopy = settings.getSiblingFile (settingsName + ".damaged");
    const auto original = keptFind (GetParam());
    ASSERT_GT (original.getSize(), 0u);
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithData (original.getData(), original.getSize()));

    RunningApplication application (home.folder);
    ASSERT_TRUE (application.started());
    // A loaded machine may take a while to start it: wait for the file to be set aside, then
    // give the window time to open.
    for (int waited = 0; waited < 15000 && ! damagedCopy.exists() && application.howItEnded().empty(); waited += 100)
        juce::Thread::sleep (100);
    EXPECT_TRUE (holdsTheBytes (damagedCopy, original));
    juce::Thread::sleep (2000);
    ASSERT_EQ (application.howItEnded(), "") << home.folder.getChildFile ("application.log").loadFileAsString();

    const auto before = application.processorSeconds();
    juce::Thread::sleep (1000);
    EXPECT_LT (application.processorSeconds() - before, 0.5) << "processor seconds used in one second";
    EXPECT_EQ (application.howItEnded(), "");
}

INSTANTIATE_TEST_SUITE_P (Kept, StandaloneApplicationOnAKeptFind,
                          ::testing::Values ("standalone-hang.settings", "standalone-negative-byte-count.settings"),
                          [] (const auto& info) {
                              return juce::String (info.param).upToFirstOccurrenceOf (".", false, false).replaceCharacter ('-', '_').toStdString();
                          });
} // namespace

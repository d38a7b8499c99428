#pragma once

// The built standalone application run as a user runs it, from a home folder of the test's own:
// started, watched for how much processor time it takes, interrupted and waited for.

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TestSupport
{
/** A temporary folder, removed with what it holds. */
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    // Named by the process, so that test processes running side by side never share one.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("standalone-home-" + juce::String (::getpid()), {}, false);
};

/** The built application, started with HOME at `home` as a user starts it; killed at the end. */
class RunningApplication
{
public:
    RunningApplication (const char* binary, const juce::File& home)
    {
        std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString() };
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (! juce::String (*variable).startsWith ("HOME="))
                environment.emplace_back (*variable);
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back (variable.data());
        envp.push_back (nullptr);

        std::string program = binary;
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

    /** Sends the application SIGINT, as Ctrl+C in its terminal does. */
    void interrupt() const { kill (pid, SIGINT); }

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

    /** How it ended, once it has or the time is up (empty while it still runs). */
    std::string waitUntilEnded (int milliseconds)
    {
        for (int waited = 0; waited < milliseconds && howItEnded().empty(); waited += 100)
            juce::Thread::sleep (100);
        return howItEnded();
    }

    /** Processor time the application uses in the next second: about none when it idles. */
    double processorSecondsInOneSecond() const
    {
        const auto before = processorSeconds();
        juce::Thread::sleep (1000);
        return processorSeconds() - before;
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

} // namespace TestSupport

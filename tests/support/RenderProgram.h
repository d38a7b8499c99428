/*
 * Starts the render program with posix_spawn, its standard output and error sent to files in the
 * scratch folder, waits for it, then reads both files into a Result and deletes them.
 */
#pragma once

// Runs the built quorlin-render program as a user does, capturing what it prints.

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace RenderProgram
{

struct Result
{
    int exitCode = -1;
    juce::String out;
    juce::String err;
};

/** Runs the program with the arguments, standard output and error going to files in `scratch`. */
inline Result run (const std::vector<juce::String>& arguments, const juce::File& scratch)
{
    const auto outFile = scratch.getChildFile ("program.out");
    const auto errFile = scratch.getChildFile ("program.err");

    std::vector<std::string> strings { QUORLIN_RENDER_PATH };
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());
    // argv points into the buffers owned by `strings`, so `strings` must stay alive until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // O_TRUNC keeps output left from an earlier run out of this result.
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    Result result;
    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        // A signal-ended run reports 128 plus the signal number, as shells do: SIGKILL (9) gives
        // 137. A failed spawn leaves exitCode at -1.
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
    posix_spawn_file_actions_destroy (&actions);

    result.out = outFile.loadFileAsString();
    result.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}

} // namespace RenderProgram

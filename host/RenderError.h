#pragma once

#include <stdexcept>
#include <string>

/** Exit codes of the render program, after the BSD sysexits convention so that scripts can
    tell a mistyped command from a bad file or a broken build. */
enum class ExitCode : int
{
    success = 0,
    usage = 64,         // the command line is wrong
    dataError = 65,     // an input is not usable: not audio, not mono, rates differ, empty, ...
    noInput = 66,       // an input file is missing or cannot be read
    unavailable = 69,   // the plug-in binary cannot be found or loaded
    software = 70,      // the render itself went wrong (latency changed, builds disagree)
    cannotCreate = 73   // the output cannot be written
};

/** A failure that ends the program with a one-line message and a non-zero exit code.

    Threading: a plain value, safe anywhere. */
class RenderError : public std::runtime_error
{
public:
    RenderError (ExitCode codeIn, const std::string& message)
        : std::runtime_error (message), code (codeIn) {}

    ExitCode exitCode() const noexcept { return code; }

private:
    ExitCode code;
};

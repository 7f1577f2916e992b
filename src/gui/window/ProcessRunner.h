#pragma once

#include <optional>
#include <string>
#include <vector>

// How the viewer launcher finds and starts programs. Programs get their arguments as a list,
// never through a shell. Tests put a recording runner in its place.
class ProcessRunner {
public:
    enum class Outcome { NotStarted, Succeeded, Failed, StillRunning };

    virtual ~ProcessRunner() = default;

    // The full path of a program on PATH, or empty when there is none.
    virtual std::string FindProgram(const std::string& name) = 0;
    virtual std::string Environment(const std::string& name) = 0;
    // Starts the program and waits up to timeoutMs for it to end, keeping the window alive; a
    // program still running then is left to run on.
    virtual Outcome RunBriefly(const std::string& program, const std::vector<std::string>& args,
                               int timeoutMs) = 0;
    // Runs the program to its end (at most timeoutMs) and gives what it printed; nothing when it
    // could not be started, failed or did not end in time.
    virtual std::optional<std::string> ReadOutput(const std::string& program,
                                                  const std::vector<std::string>& args, int timeoutMs) = 0;
    // Starts the program without waiting; false when it could not be started.
    virtual bool StartDetached(const std::string& program, const std::vector<std::string>& args) = 0;
};

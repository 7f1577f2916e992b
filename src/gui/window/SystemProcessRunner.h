/*
 * Implements ProcessRunner on QProcess. Only RunBriefly uses the pump, between its wait slices, so
 * ReadOutput's wait services no events until it ends.
 */
#pragma once

#include "gui/kit/EventPump.h"
#include "gui/window/ProcessRunner.h"

// Starts real processes with QProcess.
class SystemProcessRunner : public ProcessRunner {
public:
    std::string FindProgram(const std::string& name) override;
    std::string Environment(const std::string& name) override;
    Outcome RunBriefly(const std::string& program, const std::vector<std::string>& args,
                       int timeoutMs) override;
    std::optional<std::string> ReadOutput(const std::string& program, const std::vector<std::string>& args,
                                          int timeoutMs) override;
    bool StartDetached(const std::string& program, const std::vector<std::string>& args) override;

private:
    // The window keeps repainting while a brief program runs.
    EventPump m_pump;
};

#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CliProcess.h"

// Root reads and writes everywhere, so a test of a refused permission runs the program as nobody
// then: the shared folders opened to everyone, the program copied into copyFolder (the build
// folder may be closed to nobody) and run through setpriv. Otherwise the program runs as it is.
class CliAsNobody {
public:
    CliAsNobody(const char* program, const std::string& copyFolder, const std::vector<std::string>& shared)
        : m_program(program) {
        if (geteuid() != 0)
            return;
        for (const std::string& folder : shared)
            m_ready = m_ready && chmod(folder.c_str(), 0777) == 0;
        const std::string copy = copyFolder + "/dovrex-cli";
        std::error_code error;
        m_ready =
            m_ready && std::filesystem::copy_file(program, copy, error) && chmod(copy.c_str(), 0755) == 0;
        m_prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", copy};
        m_program = "/usr/bin/setpriv";
    }

    // The set-up worked (always, when not root).
    bool Ready() const { return m_ready; }
    CliOutcome Run(std::vector<std::string> args, const std::string& home) const {
        args.insert(args.begin(), m_prefix.begin(), m_prefix.end());
        return RunCliProgram(m_program.c_str(), args, home);
    }

private:
    std::string m_program;
    std::vector<std::string> m_prefix;
    bool m_ready = true;
};

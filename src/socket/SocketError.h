#pragma once

#include <stdexcept>
#include <string>

// A raised socket error: the caller of the operation receives number, description and source
// ("CEventSocket.<operation>" or "modEventSockets.<operation>"). Whatever the operation changed
// before raising stays changed.
class SocketError : public std::runtime_error {
public:
    SocketError(int number, std::string description, std::string source)
        : std::runtime_error(source + ": " + description),
          m_number(number),
          m_description(std::move(description)),
          m_source(std::move(source)) {}

    int Number() const { return m_number; }
    const std::string& Description() const { return m_description; }
    const std::string& Source() const { return m_source; }

private:
    int m_number;
    std::string m_description;
    std::string m_source;
};

#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// A value, or the error that kept it from being made: a small stand-in for std::expected, which
// C++20 on GCC 12 does not have. The error is a code with its cause, never a display text.

template <typename E>
class Unexpected {
public:
    explicit Unexpected(E error) : m_error(std::move(error)) {}
    E& Error() & { return m_error; }
    E&& Error() && { return std::move(m_error); }

private:
    E m_error;
};

template <typename E>
Unexpected<std::decay_t<E>> MakeUnexpected(E&& error) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

template <typename T, typename E>
class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Unexpected<E> error) : m_data(std::in_place_index<1>, std::move(error).Error()) {}

    bool HasValue() const { return m_data.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    // Only when HasValue().
    const T& Value() const { return std::get<0>(m_data); }
    T& Value() { return std::get<0>(m_data); }
    const T& operator*() const { return Value(); }
    T& operator*() { return Value(); }
    const T* operator->() const { return &Value(); }

    // Only when !HasValue().
    const E& Error() const { return std::get<1>(m_data); }

private:
    std::variant<T, E> m_data;
};

// Success without a value, or the error.
template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Unexpected<E> error) : m_error(std::move(error).Error()) {}

    bool HasValue() const { return !m_error.has_value(); }
    explicit operator bool() const { return HasValue(); }
    // Only when !HasValue().
    const E& Error() const { return *m_error; }

private:
    std::optional<E> m_error;
};

// A value or the SSHValidationError that prevented it: the result of every SSH builder.
#pragma once

#include "core/ssh/SSHValidationError.h"

#include <utility>
#include <variant>

namespace vornterm {

template <class T>
class SSHResult {
public:
    SSHResult(T value)
        : m_content(std::in_place_index<0>, std::move(value)) {}
    SSHResult(SSHValidationError error)
        : m_content(std::in_place_index<1>, std::move(error)) {}

    bool hasValue() const { return m_content.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    // Only when hasValue(); otherwise std::bad_variant_access.
    const T& value() const& { return std::get<0>(m_content); }
    T& value() & { return std::get<0>(m_content); }
    T&& value() && { return std::get<0>(std::move(m_content)); }

    // Only when !hasValue(); otherwise std::bad_variant_access.
    const SSHValidationError& error() const { return std::get<1>(m_content); }

private:
    std::variant<T, SSHValidationError> m_content;
};

} // namespace vornterm

#pragma once
// Errors that the number rules raise: a value beyond a field's range, a text
// that is no number, a division by zero. Callers decide what each means.

#include <stdexcept>
#include <string>

namespace pendara::model {

enum class NumberErrorKind { Overflow, TypeMismatch, DivisionByZero };

class NumberError : public std::runtime_error {
public:
    NumberError(NumberErrorKind kind, const std::string& what)
        : std::runtime_error(what), kind_(kind) {}
    NumberErrorKind kind() const noexcept { return kind_; }

private:
    NumberErrorKind kind_;
};

}  // namespace pendara::model

#pragma once
// What the big-integer code throws on misuse by its caller.
#include <exception>
#include <string>

namespace QenAPI {

class ArithmeticException : public std::exception {
public:
    explicit ArithmeticException(const char* message) : message_(message) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace QenAPI

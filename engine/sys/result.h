#pragma once
// A value or the reason there is none. Used where outside input can be wrong (the
// command line) and the caller must show the reason rather than guess.

#include <string>
#include <utility>
#include <variant>

#include "engine/core/errors.h"

namespace engine {

/// The failure side of a Result: one line that names what was wrong.
struct Failure {
    std::string message;
};

template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    /// The value; asking a failed result for it is a programming error.
    const T& value() const& {
        if (!ok()) throw ProgrammingError("Result::value() on a failure: " + error());
        return std::get<T>(state_);
    }
    T&& value() && {
        if (!ok()) throw ProgrammingError("Result::value() on a failure: " + error());
        return std::get<T>(std::move(state_));
    }
    /// The failure message; empty when the result holds a value.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<Failure>(state_).message;
    }

private:
    std::variant<T, Failure> state_;
};

}  // namespace engine

// Why a variant of the value and a Failure struct: std::expected is not in C++20,
// and a dedicated Failure type keeps Result<std::string> unambiguous.
//
//     auto options = parseLaunchOptions(argc, argv);
//     if (!options) { std::fprintf(stderr, "%s\n", options.error().c_str()); return 2; }
//     run(std::move(options).value());

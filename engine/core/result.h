#pragma once
// A value or the reason there is none: the one way the engine and the app say so,
// used where outside input can be wrong (the command line, a JSON text) and the
// caller must show the reason rather than guess.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/errors.h"

namespace engine {

/// The failure side of a Result: one line that names what was wrong.
struct Failure {
    std::string message;
};

/// `E` is the failure type: Failure (a message) unless the caller needs more, as
/// parseJson's JsonError carries the kind and the byte offset.
template <class T, class E = Failure>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(E failure) : state_(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    /// The value; asking a failed result for it is a programming error.
    const T& value() const& {
        if (!ok()) throw ProgrammingError("Result::value() on a failure");
        return std::get<T>(state_);
    }
    T&& value() && {
        if (!ok()) throw ProgrammingError("Result::value() on a failure");
        return std::get<T>(std::move(state_));
    }
    /// The value, or `fallback` for a failure.
    T value_or(T fallback) const& { return ok() ? std::get<T>(state_) : std::move(fallback); }
    T value_or(T fallback) && { return ok() ? std::get<T>(std::move(state_)) : std::move(fallback); }
    /// The failure; a default one (an empty message) when the result holds a value.
    const E& failure() const {
        static const E none{};
        return ok() ? none : std::get<E>(state_);
    }
    /// The failure message; empty when the result holds a value.
    const std::string& error() const
        requires std::is_same_v<E, Failure>
    {
        return failure().message;
    }

private:
    std::variant<T, E> state_;
};

}  // namespace engine

// Why a variant of the value and a failure struct: std::expected is not in C++20,
// and a dedicated failure type keeps Result<std::string> unambiguous.
//
//     auto options = parseLaunchOptions(argc, argv);
//     if (!options) { std::fprintf(stderr, "%s\n", options.error().c_str()); return 2; }
//     run(std::move(options).value());

#pragma once
// Where in the source a call was written, taken by a default argument at the call.
// It stands where std::source_location would: not every C++ library the engine is
// built with has <source_location>, and one helper on every platform means one
// behaviour to test.

namespace engine {

/// The file, line and function of a call, as the compiler names them there. The
/// function is its plain name ("save", "operator()"), without namespace or
/// parameters; empty outside any function.
class SourcePlace {
public:
    /// The caller's place when used as a default argument: `SourcePlace where = SourcePlace::here()`.
    static constexpr SourcePlace here(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                      const char* function = __builtin_FUNCTION()) noexcept {
        return SourcePlace(file, line, function);
    }

    constexpr const char* fileName() const noexcept { return file_; }
    constexpr int line() const noexcept { return line_; }
    constexpr const char* functionName() const noexcept { return function_; }

private:
    constexpr SourcePlace(const char* file, int line, const char* function) noexcept
        : file_(file), line_(line), function_(function) {}

    const char* file_;
    int line_;
    const char* function_;
};

}  // namespace engine

// Why compiler built-ins: GCC and clang both answer __builtin_FILE, __builtin_LINE
// and __builtin_FUNCTION for the place where a default argument is used, which is
// all std::source_location offers that the engine needs.
//
//     void check(bool ok, engine::SourcePlace where = engine::SourcePlace::here());
//     check(size > 0);  // where.line() is this line

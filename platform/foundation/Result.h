#pragma once
// The outcome of a fallible platform call: either its value or an Error saying
// what went wrong. New platform code returns Result<T> (Result<void> when there is
// no value) instead of bool with an out-string, an empty string, a bare errno or an
// optional that hides the reason. [[nodiscard]], so a failure is never dropped by
// accident.
//
//     foundation::Result<std::string> r = readSomething(path);
//     if (!r) return r.error();          // an Error converts to any Result
//     use(*r);
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace foundation {

struct Error {
    // What failed, for a person: the call and its subject ("connect /run/x.sock: No such file").
    std::string message;
    // errno of the failing system call, or 0 when the failure is not one.
    int code = 0;
};

// An Error for the system call that just failed: "what: strerror(errno)", code errno.
inline Error errnoError(const std::string& what, int code = errno) { return Error{what + ": " + std::strerror(code), code}; }

template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>, "a Result holds a value or an Error, not an Error as value");

public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // The value; only when ok().
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // The value, or fallback on failure.
    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }

    // The error; only when !ok().
    const Error& error() const& { return std::get<1>(v_); }
    Error&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_; }
    explicit operator bool() const noexcept { return ok(); }

    // The error; only when !ok().
    const Error& error() const& { return *error_; }
    Error&& error() && { return std::move(*error_); }

private:
    std::optional<Error> error_;
};

// A Result<void> that succeeded, where a bare `return {};` would read unclearly.
inline Result<void> success() { return {}; }

} // namespace foundation

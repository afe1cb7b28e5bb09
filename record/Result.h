// Result: what a function that can fail gives back: its value, or the line that tells why and an exit status.
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <variant>

// Why a function gave no value: one line without the program's name, and the exit status of a command
// that ends on it: 1, or 2 where what the user gave is refused (a FILE that holds something, without
// --force or --append; a settings file that cannot be read).
struct Failure {
    std::string error;
    int status = 1;
};

// A value or a Failure, each taken as it is returned. Result<> is for a function with no value: made
// empty, it is done. error() and the value are there only on the side that holds them; asked of the
// other, they throw std::bad_variant_access.
template <class T = std::monostate>
class Result {
public:
    Result()
        requires std::same_as<T, std::monostate>
    = default;
    Result(T value) : outcome_(std::move(value)) {}
    Result(Failure failure) : outcome_(std::move(failure)) {}

    explicit operator bool() const { return outcome_.index() == 0; }
    T& operator*() { return std::get<T>(outcome_); }
    const T& operator*() const { return std::get<T>(outcome_); }
    T* operator->() { return &**this; }
    const T* operator->() const { return &**this; }

    // As it came, to be handed on by a function of another value.
    const Failure& failure() const { return std::get<Failure>(outcome_); }
    const std::string& error() const { return failure().error; }
    // 0 for a value.
    int status() const { return *this ? 0 : failure().status; }

private:
    std::variant<T, Failure> outcome_;
};

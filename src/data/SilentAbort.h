#pragma once
// The silent abort: thrown after a refusal that has already shown its own box; it ends the
// action and nothing reports it. runGuarded() is the guard every slot that runs an action
// goes through, so no exception crosses the event loop.
#include <functional>
#include <stdexcept>
#include <type_traits>

class SilentAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

[[noreturn]] inline void Abort() { throw SilentAbort(); }

// Runs the action; a SilentAbort ends it quietly, any other exception is shown in an error
// box with its message (the application's exception handler). Answers false when the action
// did not finish.
bool runGuarded(const std::function<void()>& action);

// Wraps an action for QObject::connect: guarded([=] { ... }). The signal's arguments are passed
// on when the action takes them (clicked(bool) may connect an action without arguments).
template<typename F>
auto guarded(F f)
{
    return [f](auto&&... args) {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<F, decltype(args)...>)
                f(args...);
            else
                f();
        });
    };
}

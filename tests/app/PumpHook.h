#pragma once

#include <functional>
#include <memory>

// Calls step at every pass of the message loop, from inside whichever
// message pump is running then (as a handler of the user's input would
// run), until step returns true or the hook goes. A step that pumps itself
// is not entered again meanwhile.
class TPumpHook {
public:
    explicit TPumpHook(std::function<bool()> step);
    ~TPumpHook();
    TPumpHook(const TPumpHook&) = delete;
    TPumpHook& operator=(const TPumpHook&) = delete;

    bool Done() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// A hook that runs action once, in the first pump in which ready() holds.
inline std::function<bool()> When(std::function<bool()> ready, std::function<void()> action)
{
    return [ready, action] {
        if (!ready()) return false;
        action();
        return true;
    };
}

#pragma once

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// A call that any thread asks to be run on the main thread, from the message
// loop. Asked for several times before it runs, it runs once. Once the
// signal is destroyed (on the main thread, after every thread that raises it
// has stopped), a call still waiting does not run.
class TMainThreadSignal {
public:
    explicit TMainThreadSignal(std::function<void()> call);
    ~TMainThreadSignal();
    TMainThreadSignal(const TMainThreadSignal&) = delete;
    TMainThreadSignal& operator=(const TMainThreadSignal&) = delete;

    void Raise();

private:
    std::function<void()> FCall;
    std::atomic<bool> FRaised{false};
    std::unique_ptr<QObject> FReceiver;
};

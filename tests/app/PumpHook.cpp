/*
 * Runs a step on each message-loop pass, using a zero-interval timer. Running blocks re-entry
 * while a step pumps messages itself; once Step returns true, Done stops the timer.
 */
#include "PumpHook.h"

#include <QTimer>

struct TPumpHook::TState {
    QTimer Timer;
    std::function<bool()> Step;
    bool Running = false;
    bool Done = false;
};

TPumpHook::TPumpHook(std::function<bool()> step) : F(std::make_unique<TState>())
{
    F->Step = std::move(step);
    F->Timer.setInterval(0);
    QObject::connect(&F->Timer, &QTimer::timeout, [state = F.get()] {
        if (state->Running || state->Done) return;
        state->Running = true;
        state->Done = state->Step();
        state->Running = false;
        if (state->Done) state->Timer.stop();
    });
    F->Timer.start();
}

TPumpHook::~TPumpHook() = default;

bool TPumpHook::Done() const { return F->Done; }

#pragma once

#include "widgets/Forms.h"

// Runs user code for the windowing system (an event handler, a paint): an
// exception that leaves it goes to Application's exception handling instead
// of into the event loop.
template <class F>
void CallGuarded(TObject* sender, F&& call)
{
    try {
        call();
    } catch (...) {
        Application->HandleException(sender);
    }
}

#pragma once

#include <functional>

#include "base/Classes.h"
#include "base/Exceptions.h"

// The program object: the message loop and its pump, the main form, and
// where the exceptions that leave event handlers go.
//
// A pump (ProcessMessages; Run is one long pump) runs whatever the windowing
// system has waiting: the event handlers of controls and menus (a click, a
// drag, a menu command), paints, timers, and a close request, which runs the
// form's OnCloseQuery. A handler may pump in turn, so a long command can
// start again inside its own pump (a load inside a load). After every pump
// the caller:
// - tests its own flags (closed, abort) before it touches its data again:
//   the window may have been closed, or a stop asked for;
// - reads counts and lists afresh: a command run inside the pump may have
//   refilled them;
// - frees nothing that a call suspended further up the stack may still use:
//   the outermost call frees it as it returns;
// - touches no control that a handler may have destroyed
//   (TControl::Lifetime).

class QEventLoop;
class TForm;

using TExceptionEvent = std::function<void(TObject* sender, Exception& e)>;

// The application owns what is created with it as owner (the forms of
// CreateForm); they are destroyed with it, at the end of the program.
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    // Makes the windowing system ready; controls also do it on first need.
    void Initialize();
    // Creates a form of class T owned by the application and stores it in
    // reference; the first form created is the main form.
    template <class T>
    void CreateForm(T*& reference)
    {
        T* form = new T(this);
        reference = form;
        if (FMainForm == nullptr) {
            FMainForm = form;
            FShowMainForm = [form] { form->Show(); };
        }
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the message loop until Terminate; closing
    // the main form terminates.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles the messages waiting now, then returns: a pump (see above).
    void ProcessMessages();
    // A pump that first waits, when no message waits, until one comes or
    // WakeMainThread is called.
    void HandleMessage();
    // From any thread: a HandleMessage waiting on the main thread returns.
    void WakeMainThread();

    // Runs a handler for the windowing system (an event handler, a paint):
    // an exception that leaves it goes to HandleException instead of into
    // the event loop.
    template <class F>
    void CallHandler(TObject* sender, F&& handler)
    {
        try {
            handler();
        } catch (...) {
            HandleException(sender);
        }
    }
    // Call from inside a catch handler: passes the exception being handled to
    // OnException when one is assigned, else shows it with ShowException.
    // Exceptions of other kinds are wrapped in an Exception.
    void HandleException(TObject* sender);
    // The standard error box: the message in a modal box with an OK button.
    void ShowException(const Exception& e);
    // The executable's name without extension.
    String Title() const;

    TExceptionEvent OnException;

private:
    friend class TForm;

    void Report(TObject* sender, Exception& e);

    TForm* FMainForm = nullptr;
    // How Run shows the main form: the forms lie above the application,
    // which knows them by name only.
    std::function<void()> FShowMainForm;
    QEventLoop* FLoop = nullptr;
    bool FTerminated = false;
};

extern TApplication* Application;

#include "widgets/MainThreadSignal.h"

#include <QMetaObject>
#include <QObject>

#include "widgets/Application.h"

TMainThreadSignal::TMainThreadSignal(std::function<void()> call)
    : FCall(std::move(call)), FReceiver(std::make_unique<QObject>())
{
    Application->Initialize();
}

// Deleting the receiver drops the calls posted to it and not yet run.
TMainThreadSignal::~TMainThreadSignal() = default;

void TMainThreadSignal::Raise()
{
    if (FRaised.exchange(true)) return;
    QMetaObject::invokeMethod(
        FReceiver.get(),
        [this] {
            FRaised = false;
            Application->CallHandler(nullptr, FCall);
        },
        Qt::QueuedConnection);
}

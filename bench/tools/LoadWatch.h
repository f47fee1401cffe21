#pragma once

// Watches one Load of the main window from inside the message pumps it runs:
// when its first screen was painted, the longest time between two passes of
// the message loop, and when it has run out of time. For the load tools.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/Unit1.h"
#include "base/Lists.h"
#include "catalogue/ThumbCache.h"
#include "widgets/Application.h"
#include "widgets/Controls.h"

// The first screen's panels: those of the grid's start whose top edge lies
// above the bottom of the client area, each with its picture: the panels of
// the window's list are those whose record is in the catalogue. The grid
// runs row by row, so the first panel below that edge ends them, or the last
// of count panels does. Returns how many there are, or -1 while one of them
// is not placed on the window yet or the screen may still get more.
inline int FirstScreenPanels(TForm1* window, int count)
{
    TList* panels = window->PanelList;
    int index = 0;
    for (; index < panels->Count(); ++index) {
        auto* panel = static_cast<TControl*>(panels->Items(index));
        if (panel->Top() >= window->ClientHeight()) return index;
        if (panel->Parent() != window) return -1;
    }
    return index == count ? index : -1;
}

class TLoadWatch : public QObject {
public:
    using TClock = std::chrono::steady_clock;

    // count: the panels the load makes; a load still running after
    // limitSeconds is stopped through AbortLoad, as the File menu stops it.
    TLoadWatch(TForm1* window, int count, double limitSeconds) : FWindow(window), FCount(count), FLimit(limitSeconds)
    {
        QCoreApplication::instance()->installEventFilter(this);
        // Not at every pass: a timer always due would keep a waiting loop
        // spinning. One due every few milliseconds comes late by as much as
        // a pass of the loop is late.
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(StepInterval);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Step(); });
    }

    void Start()
    {
        FStart = FLastStep = TClock::now();
        FTimer.start();
    }
    // The load has returned; the passes of the message loop after it that
    // paint what it left to paint end the timing. The window paints at most
    // once a frame, so a load shorter than that waits for its painting.
    void Finish()
    {
        FReturned = true;
        FTimer.stop();
        const TClock::time_point until = TClock::now() + std::chrono::milliseconds(100);
        do Application->ProcessMessages();
        while (FFirstScreenCount < 0 && TClock::now() < until);
        const TClock::time_point now = TClock::now();
        if (FFirstScreenCount >= 0 && FFirstScreen < 0) FFirstScreen = Seconds(now - FStart);
        FLastPanel = Seconds(now - FStart);
    }

    double FirstScreen() const { return FFirstScreen; }
    int FirstScreenCount() const { return FFirstScreenCount; }
    double LastPanel() const { return FLastPanel; }
    bool Stopped() const { return FStopped; }
    // The longest time between two passes of the message loop, in seconds:
    // over the whole load, and while thumbnails were made (the progress bar
    // showed).
    double LongestGap() const { return FLongestGap; }
    double LongestBuildGap() const { return FLongestBuildGap; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && FFirstScreenCount < 0)
            FFirstScreenCount = FirstScreenPanels(FWindow, FCount);
        return false;
    }

private:
    static constexpr int StepInterval = 2;  // milliseconds

    static double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

    // Runs at a pass of the message loop, inside whichever pump runs.
    void Step()
    {
        const TClock::time_point now = TClock::now();
        const double gap = Seconds(now - FLastStep);
        const bool building = FWindow->ProgressBar1 != nullptr;
        FLongestGap = std::max(FLongestGap, gap);
        if (building && FWasBuilding) FLongestBuildGap = std::max(FLongestBuildGap, gap);
        FWasBuilding = building;
        FLastStep = now;
        if (FFirstScreenCount >= 0 && FFirstScreen < 0) FFirstScreen = Seconds(now - FStart);
        if (!FReturned && !FStopped && Seconds(now - FStart) >= FLimit) {
            AbortLoad = true;
            FStopped = true;
        }
    }

    TForm1* FWindow;
    int FCount;
    double FLimit;
    QTimer FTimer;
    TClock::time_point FStart;
    TClock::time_point FLastStep;
    bool FReturned = false;
    bool FStopped = false;
    bool FWasBuilding = false;
    // Set in the first painting pass that began with the first screen placed.
    int FFirstScreenCount = -1;
    double FFirstScreen = -1;
    double FLastPanel = -1;
    double FLongestGap = 0;
    double FLongestBuildGap = 0;
};

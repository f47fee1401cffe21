#pragma once

#include "widgets/Controls.h"

// A bar that fills from Min to Max as Position grows. New bars are 150 x 16,
// Min 0, Max 100, Position 0, Step 10.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);

    int Min() const { return FMin; }
    void SetMin(int min);
    int Max() const { return FMax; }
    void SetMax(int max);
    int Position() const { return FPosition; }
    // Kept within Min..Max.
    void SetPosition(int position);
    int Step() const { return FStep; }
    void SetStep(int step) { FStep = step; }
    // Advances Position by Step; past Max it starts again from Min.
    void StepIt();

protected:
    void Paint() override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FStep = 10;
};

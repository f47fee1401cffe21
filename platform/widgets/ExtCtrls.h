#pragma once

#include "graphics/GraphicsObjects.h"
#include "widgets/Controls.h"

class TPicture;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A container with a background, up to two bevels and a centred caption.
// New panels are 185 x 41, clBtnFace, with a raised outer bevel 1 pixel wide.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);

    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut bevel);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut bevel);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int width);

protected:
    // The panel's own look: bevels, the background inside them, the caption.
    void Paint() override;

private:
    void DrawBevel(TRect& rect, TBevelCut cut);

    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
};

// Shows a picture at its top-left corner. Drawing on Canvas() draws on the
// picture's bitmap; an empty picture is first given a 24-bit bitmap of the
// control's size.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture; }
    void SetPicture(TPicture* picture);
    // The canvas of the picture's bitmap; EInvalidOperation when the picture
    // holds another kind of graphic. (The control's own painting canvas is
    // TControl::Canvas.)
    TCanvas* Canvas();
    // Device pixels per point of the bitmap that Canvas makes: at 2 it has
    // twice the control's width and height, and is drawn at the control's
    // size with a screen pixel for each of its pixels. 1 when new.
    double PixelRatio() const { return FPixelRatio; }
    void SetPixelRatio(double ratio) { FPixelRatio = ratio; }

protected:
    void Paint() override;

private:
    TPicture* FPicture;
    double FPixelRatio = 1;
};

#pragma once

#include <png.h>

class TStream;

// One step of libpng calls, run by TPngSession::Run.
using TPngStep = void (*)(png_structp png, png_infop info, void* data);

// The libpng structures of one read or write, on a TStream. They are released
// however the call ends. libpng reports errors by jumping out of its own
// frames, so only Run calls into libpng where it may fail, and the steps it
// runs hold no objects with destructors.
class TPngSession {
public:
    enum TDirection { Reading, Writing };

    // EOutOfMemory when libpng cannot make or set up its structures: memory
    // is all it can lack then (a library that refused our headers' version
    // would end the same way).
    TPngSession(TDirection direction, TStream* stream);
    ~TPngSession() { Release(); }
    TPngSession(const TPngSession&) = delete;
    TPngSession& operator=(const TPngSession&) = delete;

    png_structp Png() const { return FPng; }
    png_infop Info() const { return FInfo; }

    // Runs step. When libpng raises an error in it, the structures are
    // released and EInvalidGraphic carries libpng's message.
    void Run(TPngStep step, void* data);

private:
    void Release();
    [[noreturn]] static void OnError(png_structp png, png_const_charp message);

    TDirection FDirection;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
    char FMessage[160] = "";
};

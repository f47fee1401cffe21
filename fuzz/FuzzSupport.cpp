/*
 * Sets up what every target shares. Initialization starts Qt without a display. ScratchFolder
 * makes the folder on its first call and registers its removal at exit. The helpers turn input
 * bytes into a stream and draw a graphic, skipping pictures too large to draw quickly.
 */
#include "fuzz/FuzzSupport.h"

#include <QGuiApplication>

#include <cstdlib>
#include <ftw.h>
#include <stdexcept>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // Failures are ignored, and returning 0 lets the walk go on to the next entry.
    remove(path);
    return 0;
}

// FTW_DEPTH visits a folder's contents before the folder itself, so each folder is already empty
// when it is removed. FTW_PHYS removes symbolic links instead of following them.
void RemoveScratchFolder() { nftw(ScratchFolder().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // This must be set before the application object is created for the platform to be used.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because the application keeps referring to argc and argv after construction.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends; libFuzzer never returns to main.
    new QGuiApplication(argc, argv);
    return 0;
}

const String& ScratchFolder()
{
    static const String folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the trailing XXXXXX in place, so the name returned is the folder it
        // created.
        String pattern = String(tmp && *tmp ? tmp : "/tmp") + "/thumbview_fuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        return pattern;
    }();
    // A function-local static, so the removal is registered only once.
    static const bool removeAtExit = std::atexit(RemoveScratchFolder) == 0;
    (void)removeAtExit;
    return folder;
}

void FillStream(TMemoryStream& stream, const uint8_t* data, size_t size)
{
    // An empty input writes nothing, which leaves an empty stream.
    if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
}

bool SmallEnoughToDraw(const TGraphic* graphic)
{
    // Widened before multiplying so that large sides such as 65536 x 65536 do not overflow int.
    return int64_t(graphic->Width()) * graphic->Height() <= MaxFuzzPixels;
}

void DrawOnBitmap(TGraphic* graphic)
{
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(120, 120);
    target.Canvas()->StretchDraw(TRect{0, 0, 120, 120}, graphic);
    target.Canvas()->Draw(0, 0, graphic);
}

#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// Included only by the JPEG codec's .cpp files: it brings in libjpeg's header,
// which nothing else of the tree may see.
//
// The libjpeg error manager of one read or write. libjpeg reports an error by
// calling error_exit, which must not return. Ours longjmps back to RunFenced,
// the only place that calls setjmp; the frames it skips are libjpeg's and the
// plain stage functions', which hold no objects with destructors.
struct TJpegErrors {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    char Warning[JMSG_LENGTH_MAX];
};

// Sets up the manager with an empty message and warning; point the codec
// structure's err at its Pub.
void InitJpegErrors(TJpegErrors& errors);

// Ends libjpeg work with our own message, as libjpeg's own errors end it.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, const char* message);

// The setjmp fence: runs one stage of libjpeg work; false when libjpeg raised
// an error, whose text is then in errors.Message.
template <typename Stage>
bool RunFenced(TJpegErrors& errors, Stage& stage)
{
    if (setjmp(errors.Jump)) return false;
    stage();
    return true;
}

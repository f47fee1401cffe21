#include "graphics/JpegErrors.h"

namespace {

TJpegErrors& ErrorsOf(j_common_ptr cinfo) { return *reinterpret_cast<TJpegErrors*>(cinfo->err); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    TJpegErrors& errors = ErrorsOf(cinfo);
    cinfo->err->format_message(cinfo, errors.Message);
    std::longjmp(errors.Jump, 1);
}

// Warnings about corrupt data are not fatal (missing parts decode grey);
// keep the last one instead of printing it.
void OutputMessage(j_common_ptr cinfo) { cinfo->err->format_message(cinfo, ErrorsOf(cinfo).Warning); }

}  // namespace

void InitJpegErrors(TJpegErrors& errors)
{
    jpeg_std_error(&errors.Pub);
    errors.Pub.error_exit = ErrorExit;
    errors.Pub.output_message = OutputMessage;
    errors.Message[0] = '\0';
    errors.Warning[0] = '\0';
}

void FailJpeg(j_common_ptr cinfo, const char* message)
{
    TJpegErrors& errors = ErrorsOf(cinfo);
    std::snprintf(errors.Message, sizeof errors.Message, "%s", message);
    std::longjmp(errors.Jump, 1);
}

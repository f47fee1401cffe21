#pragma once

#include <exception>

#include "base/Types.h"

// The class library's exceptions. Every error the library or the system
// raises is one of these; `Message` is the text a user is shown.
class Exception : public std::exception {
public:
    explicit Exception(String message) : FMessage(std::move(message)) {}
    const String& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    String FMessage;
};

#define DECLARE_EXCEPTION(Name, Base)                                                                                  \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    }

DECLARE_EXCEPTION(EStreamError, Exception);
DECLARE_EXCEPTION(EFOpenError, EStreamError);
DECLARE_EXCEPTION(EFCreateError, EStreamError);
DECLARE_EXCEPTION(EReadError, EStreamError);
DECLARE_EXCEPTION(EWriteError, EStreamError);
DECLARE_EXCEPTION(EConvertError, Exception);
DECLARE_EXCEPTION(EZeroDivide, Exception);
DECLARE_EXCEPTION(EOutOfMemory, Exception);
DECLARE_EXCEPTION(EListError, Exception);
DECLARE_EXCEPTION(EInvalidOperation, Exception);

// The system's text for an errno value, as a sentence ("Permission denied.").
String SysErrorMessage(int errorCode);
// A failed operation on a file: `Cannot <action> file "<fileName>". <reason>`.
String FileErrorMessage(const String& action, const String& fileName, const String& reason);

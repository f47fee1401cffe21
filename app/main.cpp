#include "app/Unit1.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "widgets/Forms.h"

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
        // A program that could not start reports it to whoever started it.
        return 1;
    }
    return 0;
}

#include <iostream>

#include "app/ShownFolder.h"
#include "app/Unit1.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "widgets/Application.h"

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    String folder;
    try {
        folder = FolderFromCommandLine();
    } catch (const Exception& e) {
        // Before any window: only whoever started the program can be told.
        std::cerr << "thumbview: " << e.Message() << '\n';
        return 1;
    }
    ShownFolder = [folder] { return folder; };
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        // Someone who names a folder wants to see it.
        if (ParamCount() > 0) Form1->ShowAndLoad();
        // A close during that load has ended the program already.
        if (!Application->Terminated()) Application->Run();
        // The window goes now, while all of Qt is still there: at exit, Qt's
        // own objects made during the run (those of a message box that was
        // shown, for one) are gone before the application object.
        Application->DestroyComponents();
    } catch (const Exception& e) {
        // A program that could not start reports it to whoever started it.
        std::cerr << "thumbview: " << e.Message() << '\n';
        Application->ShowException(e);
        return 1;
    }
    return 0;
}

/*
 * Holds the one program object: a static TApplication that Application points to, with the Qt
 * application made on first need by Initialize. Run shows the main form and runs a local event
 * loop that Terminate quits. HandleException sorts the exception being handled by kind, and Report
 * passes it to OnException or to the error box.
 */
#include "widgets/Application.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <exception>

#include "base/SysUtils.h"

namespace {
TApplication TheApplication(nullptr);

// QApplication keeps references to these for its whole life.
int QtArgc = 1;
char QtProgramName[] = "thumbview";
char* QtArgv[] = {QtProgramName, nullptr};
}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

// Deletes the owned components from the last down; the loop ends only because each delete shrinks
// ComponentCount.
TApplication::~TApplication()
{
    // The forms and controls go while the windowing system still runs.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

void TApplication::Initialize()
{
    if (QCoreApplication::instance() != nullptr) return;
    auto* app = new QApplication(QtArgc, QtArgv);
    // Run ends with the main form, not with the last window.
    app->setQuitOnLastWindowClosed(false);
}

void TApplication::Run()
{
    Initialize();
    if (FMainForm != nullptr) FShowMainForm();
    // A Terminate while the main form is shown ends Run before any loop starts.
    if (FTerminated) return;
    QEventLoop loop;
    // Kept so that Terminate, called from a handler inside the loop, can quit it.
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (FLoop != nullptr) FLoop->quit();
}

void TApplication::ProcessMessages()
{
    Initialize();
    QCoreApplication::processEvents();
}

void TApplication::HandleMessage()
{
    Initialize();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::WakeMainThread()
{
    // A posted event, so that a wake before the wait is not lost.
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(QEvent::User));
}

void TApplication::HandleException(TObject* sender)
{
    try {
        // Rethrows the exception being handled so the catches below can sort it; outside a
        // handler, a throw with no exception calls std::terminate.
        throw;
    } catch (Exception& e) {
        Report(sender, e);
    } catch (std::exception& e) {
        Exception wrapped(e.what());
        Report(sender, wrapped);
    } catch (...) {
        Exception wrapped("An unknown error occurred.");
        Report(sender, wrapped);
    }
}

void TApplication::Report(TObject* sender, Exception& e)
{
    if (!OnException) {
        ShowException(e);
        return;
    }
    // An exception from OnException itself goes to the error box, not on up.
    try {
        OnException(sender, e);
    } catch (Exception& again) {
        ShowException(again);
    } catch (std::exception& again) {
        ShowException(Exception(again.what()));
    } catch (...) {
        ShowException(Exception("An unknown error occurred."));
    }
}

void TApplication::ShowException(const Exception& e)
{
    Initialize();
    String text = e.Message();
    // A message "File not found" is shown as "File not found.".
    if (!text.empty() && text.back() != '.') text += '.';
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title()), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

String TApplication::Title() const
{
    const String name = ExtractFileName(ParamStr(0));
    // For "viewer.exe" the extension ".exe" is 4 characters, giving "viewer"; a name whose
    // extension is empty stays whole.
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

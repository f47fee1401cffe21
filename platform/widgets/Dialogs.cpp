/*
 * Asks a yes/no question in a modal message box titled with the application's title, once the
 * application has been initialized.
 */
#include "widgets/Dialogs.h"

#include <QMessageBox>
#include <QString>

#include "widgets/Application.h"

bool ConfirmDlg(const String& question)
{
    Application->Initialize();
    QMessageBox box(QMessageBox::Question, QString::fromStdString(Application->Title()),
                    QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

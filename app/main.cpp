#include "app/Unit1.h"
#include "vcl/TApplication.h"

#include <QApplication>
#include <QIcon>

#include <cstdlib>

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    if (!Application.Initialize())
        return EXIT_FAILURE;
    // A desktop matches the window to its menu entry by this name; the window
    // shows the entry's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(MATRIX_SUM_APP_ID));
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/" MATRIX_SUM_APP_ID "-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    TForm1 *Form1 = nullptr;
    Application.CreateForm(Form1);
    return Application.Run();
}

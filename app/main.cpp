/*
 * Starts the application, creates the main form and runs the event loop; if initialisation fails,
 * it exits before creating the form.
 */
#include "app/DesktopIdentity.h"
#include "app/Unit1.h"
#include "vcl/TApplication.h"

#include <cstdlib>

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    if (!Application.Initialize())
        return EXIT_FAILURE;
    applyDesktopIdentity();
    TForm1 *Form1 = nullptr;
    Application.CreateForm(Form1);
    return Application.Run();
}

#pragma once

#include <QString>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QTemporaryDir;
#ifdef Q_OS_WIN
class WineDialogFocus;
#endif
class QWidget;

// The application object: sets Qt up, owns the forms, runs the event loop,
// and is the one place where an error becomes a message box.
class TApplication
{
public:
    // The command line goes to Qt, for its own options (-style, -platform,
    // -session); the program itself reads no argument.
    TApplication(int argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // False, after saying why on stderr, when there is no display to open a window on.
    [[nodiscard]] bool Initialize();

    // Creates a form; the first one created is the main window.
    template <class Form>
    void CreateForm(Form *&reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    // Shows the main window and dispatches events until it is closed.
    int Run();

    // The executable's file name without folder, cut at its first ".",
    // every letter after the first in lower case.
    [[nodiscard]] static QString Title();
    [[nodiscard]] static QString TitleFromExecutable(const QString &path);

    // The default error display: a modal stop box with the error's message.
    static void HandleException(const std::exception_ptr &error);
    // Runs an event handler of ours; whatever it throws is caught here, before
    // it can reach Qt's event delivery, and shown by HandleException.
    static void CallHandler(const std::function<void()> &handler);
    // `place` says where the refused input is: the box's accessible
    // description, read with it, and what a grid that gets the keyboard back
    // says once the box has closed.
    static void ShowException(const QString &message, const QString &place = {});
    // The message as the box shows it: a full stop is added unless the last
    // character already sorts at or before ".".
    [[nodiscard]] static QString DisplayedMessage(const QString &message);

private:
    int argc_;
    char **argv_;
    std::array<char *, 2> fallbackArgv_;
    std::unique_ptr<QApplication> qt_;
    // Where Qt's own settings go for this run only.
    std::unique_ptr<QTemporaryDir> settings_;
#ifdef Q_OS_WIN
    // Whether the user had Qt's settings in the registry before the run.
    bool hadQtRegistry_ = true;
    std::unique_ptr<WineDialogFocus> wineDialogFocus_;
#endif
    std::vector<std::unique_ptr<QWidget>> forms_;
};

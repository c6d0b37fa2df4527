#include "support/FileDialogAnswerer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

FileDialogAnswerer::FileDialogAnswerer(QString path)
    : path_(std::move(path))
{
    connect(&poll_, &QTimer::timeout, this, &FileDialogAnswerer::answerOpenDialog);
    poll_.start(5);
}

void FileDialogAnswerer::answerOpenDialog()
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    // A dialog already answered may still be up when the timer comes round again.
    if (dialog == nullptr || !dialog->isVisible() || dialog == answered_)
        return;
    answered_ = dialog;
    titles_ << dialog->windowTitle();
    filters_ << dialog->selectedNameFilter();
    folders_ << dialog->directory().absolutePath();
    // Typed into the name field, as a user does. Not selectFile(): while the
    // field has the keyboard, as when the dialog is the active window, the
    // dialog keeps what was typed there over a selected file.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (name == nullptr)
        qFatal("the file dialog has no name field");
    name->setText(QDir::toNativeSeparators(path_));
    // As its Open or Save button does.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

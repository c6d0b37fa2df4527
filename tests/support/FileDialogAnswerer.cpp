#include "support/FileDialogAnswerer.h"

#include <QApplication>
#include <QFileDialog>

FileDialogAnswerer::FileDialogAnswerer(QString path)
    : path_(std::move(path))
{
    connect(&poll_, &QTimer::timeout, this, &FileDialogAnswerer::answerOpenDialog);
    poll_.start(5);
}

void FileDialogAnswerer::answerOpenDialog()
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible())
        return;
    titles_ << dialog->windowTitle();
    filters_ << dialog->selectedNameFilter();
    dialog->selectFile(path_);
    // As its Open or Save button does.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

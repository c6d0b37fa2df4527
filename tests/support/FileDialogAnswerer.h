#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// Answers every file dialog that opens while it lives with one file name, as
// a user choosing it would, and keeps the dialogs' titles.
class FileDialogAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit FileDialogAnswerer(QString path);

    [[nodiscard]] const QStringList &titles() const { return titles_; }
    // Each dialog's filter as it opened.
    [[nodiscard]] const QStringList &filters() const { return filters_; }
    // The folder each dialog opened in.
    [[nodiscard]] const QStringList &folders() const { return folders_; }

private:
    void answerOpenDialog();

    QString path_;
    QPointer<QFileDialog> answered_;
    QTimer poll_;
    QStringList titles_;
    QStringList filters_;
    QStringList folders_;
};

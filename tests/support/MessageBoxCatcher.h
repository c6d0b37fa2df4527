#pragma once

#include <QMessageBox>
#include <QObject>
#include <QTimer>

// Answers every message box that opens while it lives, as a user reading it
// and pressing OK would, and keeps what each box said. A question is answered
// as told, by default with No.
class MessageBoxCatcher : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat textFormat = Qt::AutoText;
        QStringList buttons;
        QString defaultButton;
        QString description; // what a screen reader reads with the text
    };

    MessageBoxCatcher();

    [[nodiscard]] const QList<Box> &boxes() const { return boxes_; }
    // The texts of the boxes seen so far; forgets them.
    [[nodiscard]] QStringList takeTexts();
    void answerQuestionsWith(QMessageBox::StandardButton answer) { answer_ = answer; }

private:
    void answerOpenBox();

    QTimer poll_;
    QList<Box> boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::No;
};

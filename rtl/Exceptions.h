#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Errors the user is meant to read: the message is shown as it stands.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);

    [[nodiscard]] const QString &Message() const noexcept { return message_; }
    [[nodiscard]] const char *what() const noexcept override { return utf8_.constData(); }

    // Where the refused input is, in words, for a user who cannot see where
    // the keyboard went; empty when the error is about no one place.
    [[nodiscard]] const QString &Place() const noexcept { return place_; }
    void setPlace(const QString &place) { place_ = place; }

private:
    QString message_;
    QString place_;
    QByteArray utf8_;
};

// A text that is not an integer.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

/*
 * Builds an exception's message as UTF-16 and UTF-8.
 */
#include "rtl/Exceptions.h"

// Encoded now, so what() can return a pointer that outlives the call.
Exception::Exception(const QString &message)
    : message_(message)
    , utf8_(message.toUtf8())
{
}

/*
 * Reads one clipboard copy for a paste, either from toolkit data at hand or through a fetch
 * session with the program that owns it. Both ways list the format names and then hand over bytes
 * by name, under a size limit given with each request. A format that is not offered comes back as
 * empty bytes, so the caller can move on to another form. Oversized data, silence and cancelling
 * end in an exception instead.
 */
#include "app/ClipboardOffer.h"

#include "rtl/Exceptions.h"

#include <QMimeData>

#include <optional>

namespace {

// What the user knows a format by.
QString spoken(const QByteArray &format)
{
    if (format == "TARGETS")
        return QStringLiteral("список форматов");
    // A prefix is enough: the full type goes on with a windows_formatname parameter.
    if (format.startsWith("application/x-openoffice"))
        return QStringLiteral("таблица LibreOffice");
    if (format == "application/x-gnumeric")
        return QStringLiteral("таблица gnumeric");
    if (format == "text/html")
        return QStringLiteral("таблица HTML");
    return QStringLiteral("текст");
}

Exception tooLarge(const QByteArray &format, qsizetype most)
{
    return Exception(QStringLiteral("Данные в буфере обмена (%1) больше %2 МиБ: их не вставить")
                         .arg(spoken(format))
                         .arg(most / (qsizetype{1024} * 1024)));
}

} // namespace

QList<QByteArray> MimeOffer::formats()
{
    QList<QByteArray> formats;
    for (const QString &format : data_.formats())
        formats << format.toLatin1();
    return formats;
}

QByteArray MimeOffer::data(const QByteArray &format, qsizetype most)
{
    QByteArray bytes = data_.data(QString::fromLatin1(format));
    // Exactly `most` bytes still pass.
    if (bytes.size() > most)
        throw tooLarge(format, most);
    return bytes;
}

QString MimeOffer::toolkitText()
{
    return data_.hasText() ? data_.text() : QString();
}

// Owns the session but only refers to the watch, which must outlive this object.
FetchedOffer::FetchedOffer(std::unique_ptr<ClipboardFetch::Session> session, ClipboardFetch::Watch &watch)
    : session_(std::move(session))
    , watch_(watch)
{
}

namespace {

// Throws on each path; an outcome other than Cancelled or TooLarge is told as silence.
[[noreturn]] void refuse(ClipboardFetch::Outcome outcome, const QByteArray &format, qsizetype most)
{
    using ClipboardFetch::Outcome;
    if (outcome == Outcome::Cancelled)
        throw ClipboardOffer::Cancelled{};
    if (outcome == Outcome::TooLarge)
        throw tooLarge(format, most);
    // Never the next form without a word: what lands must not hang on how fast the other program is.
    throw Exception(QStringLiteral("Программа, из которой скопированы данные, не отдала их (%1) за %2 с: вставка "
                                   "отменена. Попробуйте ещё раз")
                        .arg(spoken(format))
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(ClipboardFetch::Silence).count()));
}

} // namespace

QList<QByteArray> FetchedOffer::formats()
{
    if (!formats_) {
        ClipboardFetch::Outcome outcome = ClipboardFetch::Outcome::Received;
        QList<QByteArray> offered = session_->targets(watch_, outcome);
        if (outcome != ClipboardFetch::Outcome::Received && outcome != ClipboardFetch::Outcome::NotOffered)
            refuse(outcome, "TARGETS", 0);
        // Kept only after an accepted answer: a refusal throws before this, so a later call asks
        // again. An empty list counts as an answer too.
        formats_ = std::move(offered);
    }
    return *formats_;
}

QByteArray FetchedOffer::data(const QByteArray &format, qsizetype most)
{
    ClipboardFetch::Fetched fetched = session_->fetch(format, most, watch_);
    if (fetched.outcome == ClipboardFetch::Outcome::NotOffered)
        return {};
    if (fetched.outcome != ClipboardFetch::Outcome::Received)
        refuse(fetched.outcome, format, most);
    return std::move(fetched.bytes);
}

#pragma once

#include "vcl/ClipboardFetch.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

class QMimeData;

// One copy another program offers, in the forms it offers it, named as
// the clipboard names them ("text/html", Calc's and gnumeric's own types,
// "text/plain;charset=utf-8"). A paste reads it through one of two ways:
// the toolkit's data, on the GUI thread, or fetched over X11 by a thread of
// ours, watched and given up on by our own rules.
class ClipboardOffer
{
public:
    virtual ~ClipboardOffer() = default;

    [[nodiscard]] virtual QList<QByteArray> formats() = 0;
    // The bytes of `format`, empty where it is not offered. Throws Exception,
    // naming what did not come, where the owner stays silent or sends more
    // than `most` bytes, and ClipboardOffer::Cancelled where the user called it off.
    [[nodiscard]] virtual QByteArray data(const QByteArray &format, qsizetype most) = 0;
    // The text the toolkit decoded from the platform's own text forms, as it
    // stands (it may hold what no UTF-8 carries); empty where there is none.
    [[nodiscard]] virtual QString toolkitText() { return {}; }

    struct Cancelled
    {
    };
};

// Data in hand: a drop, or the toolkit's clipboard.
class MimeOffer final : public ClipboardOffer
{
public:
    explicit MimeOffer(const QMimeData &data) : data_(data) {}

    [[nodiscard]] QList<QByteArray> formats() override;
    [[nodiscard]] QByteArray data(const QByteArray &format, qsizetype most) override;
    [[nodiscard]] QString toolkitText() override;

private:
    const QMimeData &data_;
};

// The X clipboard's owner, asked by a thread of ours.
class FetchedOffer final : public ClipboardOffer
{
public:
    FetchedOffer(std::unique_ptr<ClipboardFetch::Session> session, ClipboardFetch::Watch &watch);

    [[nodiscard]] QList<QByteArray> formats() override;
    [[nodiscard]] QByteArray data(const QByteArray &format, qsizetype most) override;

private:
    std::unique_ptr<ClipboardFetch::Session> session_;
    ClipboardFetch::Watch &watch_;
    std::optional<QList<QByteArray>> formats_;
};

#include "app/PasteProgress.h"

#include "app/ClipboardOffer.h"

#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace PasteProgress {

namespace {

// Shorter waits go unseen.
constexpr int ShownAfterMs = 500;
constexpr int LookEveryMs = 100;

struct Watched
{
    ClipboardFetch::Watch fetch;
    SheetProgress reading;
};

// The bar's range and place: the reading's bytes once it has begun, else
// the fetch's, against the size the other program announced, if it did.
void show(QProgressDialog &dialog, const Watched &watched)
{
    constexpr double MiB = 1024.0 * 1024.0;
    if (const std::int64_t total = watched.reading.total; total > 0) {
        dialog.setLabelText(QStringLiteral("Чтение таблицы…"));
        dialog.setRange(0, 1000);
        dialog.setValue(static_cast<int>(1000 * watched.reading.done / total));
        return;
    }
    const std::int64_t received = watched.fetch.received;
    dialog.setLabelText(received == 0 ? QStringLiteral("Ожидание данных из буфера обмена…")
                                      : QStringLiteral("Получено из буфера обмена: %1 МиБ…")
                                            .arg(QLocale().toString(static_cast<double>(received) / MiB, 'f', 1)));
    if (const std::int64_t announced = watched.fetch.announced; announced > 0) {
        dialog.setRange(0, 1000);
        dialog.setValue(static_cast<int>(std::min<std::int64_t>(1000, 1000 * received / announced)));
    } else {
        dialog.setRange(0, 0);
    }
}

} // namespace

std::optional<ClipboardTable::Pastable> fetch(QWidget *window, ClipboardTable::Reading reading)
{
    std::unique_ptr<ClipboardFetch::Session> session = ClipboardFetch::Session::open();
    if (!session)
        return std::nullopt;
    auto watched = std::make_shared<Watched>();
    std::optional<ClipboardTable::Pastable> pasted;
    std::exception_ptr error;
    // The thread owns the session: a paste given up on ends with it.
    std::unique_ptr<QThread> thread(QThread::create(
        [&, watched, offer = std::make_shared<FetchedOffer>(std::move(session), watched->fetch)] {
            try {
                pasted = ClipboardTable::pastable(*offer, reading, watched->reading);
            } catch (...) {
                error = std::current_exception();
            }
        }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // A moment first, as most pastes end within it.
    QTimer::singleShot(ShownAfterMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!thread->isFinished()) {
        QProgressDialog dialog(window);
        dialog.setWindowTitle(QStringLiteral("Вставка"));
        dialog.setCancelButtonText(QStringLiteral("Отмена"));
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setMinimumDuration(0);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        const auto cancel = [&watched] {
            watched->fetch.cancelled = true;
            watched->reading.cancelled = true;
        };
        // The button, Escape and closing the box all call it off.
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, cancel);
        QObject::connect(&dialog, &QDialog::rejected, &dialog, cancel);
        QTimer looks;
        QObject::connect(&looks, &QTimer::timeout, &dialog, [&] {
            if (!watched->fetch.cancelled)
                show(dialog, *watched);
        });
        show(dialog, *watched);
        dialog.show();
        looks.start(LookEveryMs);
        if (!thread->isFinished())
            loop.exec();
        dialog.hide();
        // Without a window manager, the keyboard does not go back by itself.
        window->activateWindow();
    }
    thread->wait();
    if (error)
        std::rethrow_exception(error);
    return pasted;
}

} // namespace PasteProgress

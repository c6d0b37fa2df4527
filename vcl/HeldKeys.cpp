/*
 * Filters the whole application's events, queues key presses aimed at one window and replays them
 * on request. While the hold lasts, presses are stored and the window's clicks and wheel turns
 * swallowed. release() lifts the hold, then works through the queue in order; the filter stays
 * installed until destruction but lets everything pass.
 */
#include "vcl/HeldKeys.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace {

// Whether an action answers to `keys` where the focus is.
bool triggers(QAction *action, const QKeySequence &keys)
{
    return action->isEnabled() && action->shortcuts().contains(keys);
}

} // namespace

HeldKeys::HeldKeys(QWidget *window) : window_(window)
{
    qApp->installEventFilter(this);
}

HeldKeys::~HeldKeys()
{
    qApp->removeEventFilter(this);
}

bool HeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!holding_ || !watched->isWidgetType())
        return false;
    const auto *widget = static_cast<QWidget *>(watched);
    if (window_.isNull() || widget->window() != window_)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken by the widget, so that no shortcut acts now; held below.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        held_.push_back({key->key(), key->modifiers(), key->text()});
        return true;
    }
    // Key releases need no record, since release() sends one after each press it delivers.
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void HeldKeys::release()
{
    // Must come first: the events sent below pass through this same filter and would be queued
    // again.
    holding_ = false;
    for (const Key &key : std::exchange(held_, {})) {
        // The window's own focus: after a progress box, with no window
        // manager, the window may not be active yet.
        QWidget *focus = window_.isNull() ? nullptr : window_->focusWidget();
        // Looked up afresh for each key, as an earlier one may move the focus; without one, the
        // remaining keys are dropped.
        if (focus == nullptr)
            return;
        const QKeySequence keys(QKeyCombination(key.modifiers, static_cast<Qt::Key>(key.key)));
        QAction *answering = nullptr;
        // The nearest widget wins: a match on the focus ends the climb before its parents are
        // asked.
        for (QWidget *at = focus; at != nullptr && answering == nullptr; at = at->parentWidget())
            for (QAction *action : at->actions())
                if (triggers(action, keys))
                    answering = action;
        if (answering != nullptr) {
            answering->trigger();
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QKeyEvent lift(QEvent::KeyRelease, key.key, key.modifiers, key.text);
        QApplication::sendEvent(focus, &press);
        QApplication::sendEvent(focus, &lift);
    }
}

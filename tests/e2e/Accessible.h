#pragma once

#include <QList>
#include <QtGlobal>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

struct _AtspiAccessible;

// One object of another program's accessibility tree, read through AT-SPI as
// a screen reader reads it. Every read asks the program afresh (no cache), so
// a test sees what the program shows now.
class Accessible
{
public:
    enum class State { Focused, Checked, Active, Selected };

    Accessible() = default;
    explicit Accessible(_AtspiAccessible *object); // takes over a reference
    Accessible(const Accessible &other);
    Accessible &operator=(const Accessible &other);
    ~Accessible();

    // The application that process `pid` shows on the accessibility bus, or a null object.
    [[nodiscard]] static Accessible application(qint64 pid);

    [[nodiscard]] bool isNull() const { return object_ == nullptr; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString role() const; // AT-SPI's role name: "push button", "alert", ...
    [[nodiscard]] QString text() const; // the Text interface's whole text
    [[nodiscard]] bool has(State state) const;
    [[nodiscard]] QRect extents() const; // screen coordinates
    [[nodiscard]] QList<Accessible> children() const;
    [[nodiscard]] Accessible parent() const;
    [[nodiscard]] QList<Accessible> labelledBy() const;

    // Depth-first, this object included; skips the insides of tables, whose
    // cells are read through the table interface below.
    [[nodiscard]] Accessible find(const std::function<bool(const Accessible &)> &match) const;
    [[nodiscard]] Accessible findByRoleAndName(const QString &role, const QString &name) const;

    [[nodiscard]] int rowCount() const;
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString cell(int row, int column) const;
    [[nodiscard]] Accessible cellAt(int row, int column) const;
    [[nodiscard]] QList<QStringList> cells() const; // every row of cell texts
    // The name of a column's or row's header, as a screen reader announces it with a cell.
    [[nodiscard]] QString header(Qt::Orientation orientation, int section) const;

private:
    _AtspiAccessible *object_ = nullptr;
};

// Follows what a screen reader is told by the events the programs on the
// accessibility bus send: what gained the keyboard focus, and the
// notifications that appeared (which no object tree lists: their events are
// all there is of them).
class ScreenReaderEvents
{
public:
    ScreenReaderEvents();
    ~ScreenReaderEvents();
    ScreenReaderEvents(const ScreenReaderEvents &) = delete;
    ScreenReaderEvents &operator=(const ScreenReaderEvents &) = delete;

    // What gained the focus last (events arrive while the event loop runs).
    [[nodiscard]] const Accessible &focused() const { return focused_; }
    // The text of every notification shown since the last call, in order; forgets them.
    [[nodiscard]] QStringList takeNotifications() { return std::exchange(notifications_, {}); }

private:
    static void onFocus(struct _AtspiEvent *event, void *watcher);
    static void onShowing(struct _AtspiEvent *event, void *watcher);

    struct _AtspiEventListener *focusListener_ = nullptr;
    struct _AtspiEventListener *showingListener_ = nullptr;
    Accessible focused_;
    QStringList notifications_;
};

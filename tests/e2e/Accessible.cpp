/*
 * Reads another program's accessibility tree through libatspi and turns its reference-counted C
 * results into Qt values. application() finds the program by process id, and the walk goes on from
 * there through children(), parent(), find() or the table calls, each returning objects that own
 * their reference. A failed read is not reported: it comes back as an empty string, list or
 * rectangle, a null object, false, or -1 for a table's counts. ScreenReaderEvents works the other
 * way round, as libatspi calls it with focus changes and notifications, which it stores until
 * asked.
 */
#include "Accessible.h"

#include <atspi/atspi.h>

namespace {

// Frees a GError the AT-SPI call left, and says whether there was one.
bool failed(GError *&error)
{
    if (error == nullptr)
        return false;
    g_error_free(error);
    // Reset to null because libatspi needs an empty error for the next call, and loops such as the
    // one in children() pass the same variable again.
    error = nullptr;
    return true;
}

// Takes ownership of the text. Null gives a null QString, and g_free() accepts null too.
QString takeString(gchar *text)
{
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// A string an AT-SPI call returned, which it returns even where it failed
// (an object gone meanwhile answers "").
QString takeString(gchar *text, GError *&error)
{
    // Taken before the error is looked at, so the text is freed on both paths.
    QString result = takeString(text);
    return failed(error) ? QString() : result;
}

} // namespace

// Adds no reference: the caller hands over its own. An object that is only borrowed, like an
// event's source, needs g_object_ref() first.
Accessible::Accessible(_AtspiAccessible *object)
    : object_(object)
{
}

// Each copy holds a reference of its own, so copies can be destroyed in any order. Null is tested
// for because g_object_ref() needs a real object.
Accessible::Accessible(const Accessible &other)
    : object_(other.object_ != nullptr ? static_cast<AtspiAccessible *>(g_object_ref(other.object_)) : nullptr)
{
}

Accessible &Accessible::operator=(const Accessible &other)
{
    if (this != &other) {
        Accessible copy(other);
        // After the swap the local copy holds the old object and releases it on leaving the block.
        std::swap(object_, copy.object_);
    }
    return *this;
}

Accessible::~Accessible()
{
    if (object_ != nullptr)
        g_object_unref(object_);
}

Accessible Accessible::application(qint64 pid)
{
    // Runs once per process. atspi_init() answers 1 where the library was already initialised, for
    // instance by ScreenReaderEvents, so 0 and 1 both count as success.
    static const bool initialised = atspi_init() >= 0;
    if (!initialised)
        return {};
    Accessible desktop(atspi_get_desktop(0));
    for (const Accessible &app : desktop.children()) {
        GError *error = nullptr;
        const guint appPid = atspi_accessible_get_process_id(app.object_, &error);
        // The error is checked first, as the id means nothing after a failed call. An application
        // that vanished meanwhile is passed over and the search goes on.
        if (!failed(error) && appPid == pid) {
            // Set before the object is handed out, so that reads of its tree are answered by the
            // program and not from stored values.
            atspi_accessible_set_cache_mask(app.object_, ATSPI_CACHE_NONE);
            return app;
        }
    }
    return {};
}

QString Accessible::name() const
{
    GError *error = nullptr;
    gchar *name = atspi_accessible_get_name(object_, &error);
    return takeString(name, error);
}

QString Accessible::description() const
{
    GError *error = nullptr;
    gchar *description = atspi_accessible_get_description(object_, &error);
    return takeString(description, error);
}

QString Accessible::role() const
{
    GError *error = nullptr;
    gchar *role = atspi_accessible_get_role_name(object_, &error);
    return takeString(role, error);
}

QString Accessible::text() const
{
    AtspiText *text = atspi_accessible_get_text_iface(object_);
    if (text == nullptr)
        return {};
    GError *error = nullptr;
    // 0 and -1 stand for the first character and the end of the text.
    gchar *content = atspi_text_get_text(text, 0, -1, &error);
    // The interface is a reference of its own, separate from object_, and is released before the
    // error is examined, so no path keeps it.
    g_object_unref(text);
    return takeString(content, error);
}

bool Accessible::has(State state) const
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object_);
    if (states == nullptr)
        return false;
    AtspiStateType type = ATSPI_STATE_FOCUSED;
    switch (state) {
    case State::Focused:
        type = ATSPI_STATE_FOCUSED;
        break;
    case State::Checked:
        type = ATSPI_STATE_CHECKED;
        break;
    case State::Active:
        type = ATSPI_STATE_ACTIVE;
        break;
    case State::Selected:
        type = ATSPI_STATE_SELECTED;
        break;
    }
    const bool contains = atspi_state_set_contains(states, type) != FALSE;
    g_object_unref(states);
    return contains;
}

QRect Accessible::extents() const
{
    AtspiComponent *component = atspi_accessible_get_component_iface(object_);
    if (component == nullptr)
        return {};
    GError *error = nullptr;
    AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    // Leaves before rect is touched, since a failed call provides no rectangle to read.
    if (failed(error))
        return {};
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

QList<Accessible> Accessible::children() const
{
    QList<Accessible> result;
    GError *error = nullptr;
    const gint count = atspi_accessible_get_child_count(object_, &error);
    if (failed(error))
        return result;
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object_, i, &error);
        // A child that fails or has gone is left out, so positions in the list can be lower than
        // the program's own: if child 1 of 3 fails, child 2 is found at 1.
        if (!failed(error) && child != nullptr)
            result << Accessible(child);
    }
    return result;
}

Accessible Accessible::parent() const
{
    GError *error = nullptr;
    AtspiAccessible *parent = atspi_accessible_get_parent(object_, &error);
    // The top of the tree has no parent, which gives a null object just as a failure does.
    return failed(error) ? Accessible() : Accessible(parent);
}

QList<Accessible> Accessible::labelledBy() const
{
    QList<Accessible> labels;
    GError *error = nullptr;
    GArray *relations = atspi_accessible_get_relation_set(object_, &error);
    if (failed(error) || relations == nullptr)
        return labels;
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY) {
            for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t)
                labels << Accessible(atspi_relation_get_target(relation, t));
        }
        // Every relation is released, of whatever type, because the array holds a reference to
        // each; g_array_free() below frees only the array's storage.
        g_object_unref(relation);
    }
    g_array_free(relations, TRUE);
    return labels;
}

Accessible Accessible::find(const std::function<bool(const Accessible &)> &match) const
{
    if (isNull())
        return {};
    // Tested before the table check, so a table can itself be found although its cells are not
    // searched.
    if (match(*this))
        return *this;
    // Saves a request or more for each cell: a 1000-cell grid would otherwise slow every search
    // that passes it.
    if (role() == QLatin1String("table"))
        return {};
    for (const Accessible &child : children()) {
        Accessible found = child.find(match);
        if (!found.isNull())
            return found;
    }
    return {};
}

Accessible Accessible::findByRoleAndName(const QString &role, const QString &name) const
{
    // The role is compared first, so the name is only requested from objects whose role fits.
    return find([&](const Accessible &a) { return a.role() == role && a.name() == name; });
}

int Accessible::rowCount() const
{
    AtspiTable *table = atspi_accessible_get_table_iface(object_);
    // -1 keeps "not a table" apart from a table with 0 rows.
    if (table == nullptr)
        return -1;
    GError *error = nullptr;
    const gint rows = atspi_table_get_n_rows(table, &error);
    g_object_unref(table);
    return failed(error) ? -1 : rows;
}

int Accessible::columnCount() const
{
    AtspiTable *table = atspi_accessible_get_table_iface(object_);
    if (table == nullptr)
        return -1;
    GError *error = nullptr;
    const gint columns = atspi_table_get_n_columns(table, &error);
    g_object_unref(table);
    return failed(error) ? -1 : columns;
}

QString Accessible::cell(int row, int column) const
{
    // An empty result may mean an empty cell or none at all; cellAt() tells them apart by
    // isNull().
    const Accessible at = cellAt(row, column);
    return at.isNull() ? QString() : at.name();
}

Accessible Accessible::cellAt(int row, int column) const
{
    AtspiTable *table = atspi_accessible_get_table_iface(object_);
    if (table == nullptr)
        return {};
    GError *error = nullptr;
    AtspiAccessible *found = atspi_table_get_accessible_at(table, row, column, &error);
    g_object_unref(table);
    if (failed(error) || found == nullptr)
        return {};
    return Accessible(found);
}

QString Accessible::header(Qt::Orientation orientation, int section) const
{
    AtspiTable *table = atspi_accessible_get_table_iface(object_);
    if (table == nullptr)
        return {};
    GError *error = nullptr;
    AtspiAccessible *header = orientation == Qt::Horizontal ? atspi_table_get_column_header(table, section, &error)
                                                            : atspi_table_get_row_header(table, section, &error);
    g_object_unref(table);
    if (failed(error) || header == nullptr)
        return {};
    return Accessible(header).name();
}

QList<QStringList> Accessible::cells() const
{
    QList<QStringList> rows;
    const int columns = columnCount();
    // The row count is asked for again on each pass, so a table that shrinks during the walk ends
    // it early. For an object that is no table the count is -1 and the result is empty.
    for (int row = 0; row < rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts << cell(row, column);
        rows << texts;
    }
    return rows;
}

ScreenReaderEvents::ScreenReaderEvents()
{
    atspi_init();
    // The listener keeps the bare `this` as its callback data, so the object must stay at one
    // address while registered; the class therefore cannot be copied.
    focusListener_ = atspi_event_listener_new(&ScreenReaderEvents::onFocus, this, nullptr);
    atspi_event_listener_register(focusListener_, "object:state-changed:focused", nullptr);
    showingListener_ = atspi_event_listener_new(&ScreenReaderEvents::onShowing, this, nullptr);
    atspi_event_listener_register(showingListener_, "object:state-changed:showing", nullptr);
}

ScreenReaderEvents::~ScreenReaderEvents()
{
    // Deregistered under the same event names as in the constructor and before the references are
    // dropped, so that no callback reaches a destroyed object.
    atspi_event_listener_deregister(focusListener_, "object:state-changed:focused", nullptr);
    atspi_event_listener_deregister(showingListener_, "object:state-changed:showing", nullptr);
    g_object_unref(focusListener_);
    g_object_unref(showingListener_);
}

void ScreenReaderEvents::onFocus(AtspiEvent *event, void *watcher)
{
    // detail1 is 1 when the state was gained and 0 when it was lost. Losses are ignored, so
    // focused() keeps the last object until another gains the focus. The extra reference keeps the
    // source alive after the event is freed.
    if (event->detail1 == 1 && event->source != nullptr)
        static_cast<ScreenReaderEvents *>(watcher)->focused_
            = Accessible(static_cast<AtspiAccessible *>(g_object_ref(event->source)));
    g_boxed_free(atspi_event_get_type(), event); // the listener owns the event
}

void ScreenReaderEvents::onShowing(AtspiEvent *event, void *watcher)
{
    if (event->detail1 == 1 && event->source != nullptr) {
        // By the role's number: its name, from an object an event brought,
        // comes with a copy libatspi never frees.
        GError *error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(event->source, &error);
        // The name is read here in the callback and stored as text, because the notification may
        // be gone by the time takeNotifications() is called. If the name cannot be read, an empty
        // string is stored in its place.
        if (!failed(error) && role == ATSPI_ROLE_NOTIFICATION)
            static_cast<ScreenReaderEvents *>(watcher)->notifications_
                << Accessible(static_cast<AtspiAccessible *>(g_object_ref(event->source))).name();
    }
    g_boxed_free(atspi_event_get_type(), event);
}

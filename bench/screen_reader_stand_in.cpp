// Listens on the accessibility bus for every event a screen reader asks for,
// as Orca does, and does nothing with them: with it running, Qt's bridge in
// the benchmarked window sends what it would send to a screen reader.
// Prints "listening" once registered; runs until killed.

#include <atspi/atspi.h>

#include <csignal>
#include <initializer_list>
#include <cstdio>

namespace {

void ignore(AtspiEvent *event, void * /*data*/)
{
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

} // namespace

int main()
{
    if (atspi_init() < 0)
        return 1;
    AtspiEventListener *listener = atspi_event_listener_new(&ignore, nullptr, nullptr);
    for (const char *events : {"object:", "window:", "focus:", "document:"})
        if (atspi_event_listener_register(listener, events, nullptr) == FALSE)
            return 1;
    std::printf("listening\n");
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { atspi_event_quit(); });
    atspi_event_main();
    g_object_unref(listener);
    return 0;
}

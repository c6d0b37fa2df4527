#pragma once

// From process start to the first paint, the window against a plain Qt
// window with one label, each in a fresh process.
namespace bench {

// In a fresh process: shows a window and says when it has been painted.
int startupProbe(bool reference);

struct Startup
{
    double window = 0;
    double reference = 0;
    double ratio = 0;
};

// The window and the one-label reference in turns; the median of each, which
// a shared machine moves less than the fastest, and the median of each start's
// ratio to the reference started beside it, which a load that comes and goes
// during the run moves least.
Startup timeStartups();

} // namespace bench

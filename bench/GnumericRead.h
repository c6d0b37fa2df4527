#pragma once

// gnumeric's clipboard XML of a full 1000 x 1000 copy read into a block,
// against the bare libxml2 streaming read of the same bytes.
namespace bench {

struct GnumericRead
{
    double megabytes = 0;
    double bare = 0;
    double read = 0;
};

// The two interleaved, so that a slow moment on the machine hits both alike; the median of each.
GnumericRead timeGnumericRead(int size, int repetitions);

} // namespace bench

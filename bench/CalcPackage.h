#pragma once

#include <cstdint>

// Calc's zipped copy of a 1000 x 1000 block of integers, read as a paste reads
// it, against libxml2's bare streaming read of the same content.xml.
namespace bench {

struct PackageRead
{
    std::int64_t packageBytes = 0;
    std::int64_t contentBytes = 0;
    double bare = 0;
    double read = 0;
};

// The package made here, laid out as Calc 7.4 writes one; the two reads in
// turns, the median of each.
PackageRead timeCalcPackage(int repetitions);

} // namespace bench

// How the temperature and gravity engines report that a call brought no result.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

// A call of an engine that ends without a result: the star lies outside the model grid
// (also after the alternative plane), an index that the grid needs is missing, or the
// region is not one the engine serves. The wrappers catch it, retry as their routines
// say and then store the no-value marker.
class enginefailure : public std::runtime_error {
  public:
    explicit enginefailure(const std::string& what) : std::runtime_error(what) {}
};

// A data file of the engines is missing or cannot be read. Not a property of one star:
// the wrappers let it through, so that the front ends report it like a missing
// calibration table.
class enginedataerror : public std::runtime_error {
  public:
    explicit enginedataerror(const std::string& what) : std::runtime_error(what) {}
};

// Why a call of an engine brought no result, for the calls that report it without an
// exception (a star outside the grid is common in a catalogue, and an exception per star
// costs more than the inversion).
enum class enginefault {
    none,          // a result
    missingindex,  // an index the region needs is missing
    notserved,     // the region is not one the engine serves
    outofgrid,     // the star lies outside the model grid in both planes
    noteff,        // the temperature relation gives no temperature
};

// Throws the enginefailure that a fault stands for, with the message naming the engine
// (and the region where it matters).
[[noreturn]] void throwenginefault(enginefault fault, const std::string& engine, int region);

}  // namespace quorvel

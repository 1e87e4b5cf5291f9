// Results of pure calculations kept during the reduction of one star.
//
// The reduction of a star with error passes calls the engines and the Ribas 1997
// calibration many times, often with the same arguments (an error pass that changes V
// only, the calibration repeated before each group). While a starmemoscope is open on a
// thread, these calls look up their arguments first and take the results of the earlier
// call when the arguments are bit for bit the same; the results are therefore exactly those
// of a new call. Outside a scope nothing is kept.
//
// The memo is a per-thread cache with one owner, the starmemoscope object:
//   Owner     the reduction of one star of a file run (reducefilestar, filerun.h) opens a
//             scope around the star's groups and error passes; the engine calls and
//             calribas1997 only read and fill the memo of the scope open on their thread
//             (currentstarmemo), and no other part of the program opens one.
//   Lifetime  the scope's: one star. A scope closes with the star, so nothing kept for one
//             star can reach another, and the memo is bounded (the last 16 engine calls,
//             the last 8 calibrations).
//   Results   do not depend on it: only calls that are pure functions of the arguments
//             compared are kept (scripted engines never are), so a kept result is the
//             float for float result of the call made again.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

namespace quorvel {

// One kept call: what was called, its arguments as stored and its results.
template <std::size_t In, std::size_t Out>
struct memoentry {
    int what;
    std::array<float, In> in;
    std::array<double, Out> out;  // floats widen exactly
    bool flag;  // a result that is not a number (an engine failure, a raised warning)
};

// The last `Size` calls of one kind (the oldest replaced first).
template <std::size_t In, std::size_t Out, std::size_t Size>
struct memotable {
    std::array<memoentry<In, Out>, Size> entries;  // filled before they are read
    std::size_t count = 0;
    std::size_t next = 0;

    // The entry of an earlier call with these arguments, compared bit for bit (so -0 and
    // 0, or two NaNs, are never confused), or nothing.
    const memoentry<In, Out>* find(int what, const std::array<float, In>& in) const {
        for (std::size_t i = 0; i < count; ++i) {
            const auto& e = entries[i];
            if (e.what == what && std::memcmp(e.in.data(), in.data(), sizeof in) == 0) return &e;
        }
        return nullptr;
    }
    void add(const memoentry<In, Out>& e) {
        std::size_t at = count;
        if (count < Size) {
            ++count;
        } else {
            at = next;
            next = (next + 1) % Size;
        }
        entries[at] = e;
    }
};

struct starmemo {
    memotable<11, 3, 16> engines;  // engine calls: arguments, Teff, log g and grid edge
    memotable<10, 4, 8> ribas;     // Ribas 1997: indices and earlier values, new values
};

// The memo of the innermost scope open on this thread, or null.
starmemo* currentstarmemo();

// Opens a memo for the calls made on this thread while it lives; scopes nest (the inner
// one starts empty).
class starmemoscope {
  public:
    starmemoscope();
    ~starmemoscope();
    starmemoscope(const starmemoscope&) = delete;
    starmemoscope& operator=(const starmemoscope&) = delete;

  private:
    starmemo memo_;
    starmemo* outer_;
};

}  // namespace quorvel

#include "stromgren/starmemo.h"

namespace quorvel {

namespace {
// The memo of the innermost starmemoscope of this thread (starmemo.h): set and restored
// by starmemoscope alone.
thread_local starmemo* activememo = nullptr;
}  // namespace

starmemo* currentstarmemo() {
    return activememo;
}

starmemoscope::starmemoscope() : outer_(activememo) {
    activememo = &memo_;
}

starmemoscope::~starmemoscope() {
    activememo = outer_;
}

}  // namespace quorvel

#include "stromgren/starmemo.h"

namespace quorvel {

namespace {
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

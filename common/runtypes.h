// What every file run shares: its progress callbacks, its outcome, and the checks of its
// file names.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvel {

// How a run reports its progress; every callback is optional and is called on the
// thread that runs the file run, in input order.
struct filerunprogress {
    std::function<void(const std::string&)> message;  // a line for the Messages box
    std::function<void(int)> starnumber;              // "Star Nr." before each record
    std::function<void(int)> maximum;                 // progress bar maximum (data lines)
    std::function<void(int)> advance;                 // progress bar: this many steps more
    // A run that fails: the message for the Messages box and the detail (the file and the
    // system's reason), e.g. "Can not open file!" and "stars.csv: No such file or
    // directory". Without it the message alone goes to message().
    std::function<void(const std::string& text, const std::string& detail)> failure;
};

enum class filerunstatus {
    done,           // "Done"
    noinput,        // "No input filename!"
    nooutput,       // "No output filename!"
    cannotopen,     // "Can not open file!"
    nocalibration,  // "no calibration!!!"
    missingtable,   // a calibration table is missing (message names it)
    outputfailed,   // the result file could not be written (message names it)
    sameasinput,    // the output is the input file (message names both)
    outputbusy,     // another run is writing the output (message names it)
    inputfailed,    // the input shrank, broke off or holds an overlong line (message says so)
    interrupted,    // stopped on request; the finished lines are written
    failed,         // memory or another resource failed (message names the cause)
};

// The checks every file run makes on its file names before it touches a file: an input
// name ("No input filename!") and an output name that is not empty, not a folder (ending
// in the path separator) and not the message text itself ("No output filename!"). The
// input is not opened here: a run opens it once (a pipe or FIFO can be read only once).
//
// Given:     inputfile, outputfile, say (the run's message callback)
// Returned:  nothing when the run may go on, with inputpath the file to read
//            (/dev/stdin for "-"); otherwise the run's status, its message said.
std::optional<filerunstatus> checkrunfiles(const std::string& inputfile,
                                           const std::string& outputfile,
                                           const std::function<void(const std::string&)>& say,
                                           std::string& inputpath);

struct filerunresult {
    filerunstatus status = filerunstatus::done;
    int starswritten = 0;
    std::string error;      // the message of a failure
    bool noresult = false;  // a finished run whose input held stars, none with a Teff
};

}  // namespace quorvel

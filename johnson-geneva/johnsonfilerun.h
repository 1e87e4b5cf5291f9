// Reduction of a whole Johnson star file into a result file: the run shared by the
// window's "Process" button and the command line.
#pragma once

#include <atomic>
#include <string>

#include "common/runtypes.h"
#include "johnson-geneva/johnsonrecord.h"
#include "tables/tableformat.h"

namespace quorvel {

// Settings of a Johnson file run.
struct ubvfilesettings {
    std::string inputfile;             // Edit69; "-" reads standard input
    std::string outputfile;            // Edit70; "-" writes standard output
    int calibration = calramirez2005;  // RadioGroup7: 0 Bessel 1998, 1 Ramirez 2005
    bool giant = false;                // the Ramirez 2005 giant relations (the window: the "Star"
                                       // group as it stood at the last "Calculate")
    float ebv = novalue;               // E(B-V) of stars without column 11 (9999: none)
    unsigned threads = 1;  // stars reduced at once; the output is the same for any number
    const std::atomic<bool>* stoprequest = nullptr;  // set to stop the run (signal handler)
    tableio tables;  // optional table input and output (common/records.h)
};

// Outcome of a run. status is done, noinput, nooutput, cannotopen or outputfailed.
struct ubvfileresult {
    filerunstatus status = filerunstatus::done;
    int starswritten = 0;
    std::string error;      // the message of a failure
    bool noresult = false;  // the input held stars, none with a Teff
    starUBVinfo laststar;   // the last star written (when starswritten > 0)
};

// The settings of the records of a Johnson file run.
struct ubvfilerecordsettings {
    int calibration = calramirez2005;  // 0 Bessel 1998, 1 Ramirez 2005
    bool giant = false;                // the Ramirez 2005 giant relations
    float ebv = novalue;               // E(B-V) of stars without column 11 (9999: none)
};

// Reduces one record of a Johnson star file or table: the one routine of the file run
// for a line (reducejohnsonnumbers in recordnumbers.h is its twin for numbers).
//
// Given:     info      the fields of the line (dateiinfo.fields)
//            numbers   the fields handed over already read (magnitudes, [Fe/H], E(B-V)),
//                      or null
//            settings  calibration, dwarf or giant, E(B-V) of stars without one
// Returned:  star      read and reduced by reducefilestarubv
void reducejohnsonrecord(dateiinfo& info, const fieldnumbers* numbers,
                         const ubvfilerecordsettings& settings, starUBVinfo& star);

// Reduces a Johnson star file into a result file.
//
// Given:     settings  file names, calibration, dwarf or giant
//            progress  callbacks for messages, star counter and progress bar
// Returned:  the outcome. Messages: "No input filename!", "No output filename!" (the
//            name empty, ending in "/" or equal to that text), "Can not open file!",
//            or "Working..." and at the end "Done" (or the message of an output that
//            cannot be written, naming the file).
// Input: a header line, then one star per line: name, B, V, R, I, J, H, K, a further
// number (not used), optionally [Fe/H] (0 when empty or 9999) and optionally E(B-V)
// (settings.ebv when empty). Each star is read and reduced by reducefilestarubv: a
// magnitude that is missing, unreadable or 9999 has no value, and colours with it give
// no temperature; colours outside the page's input limits get the limits warning and no
// temperature. Comment lines ("#") and blank lines are no stars. The result file is begun afresh
// with ubvfileheader; each star's line (formatubvline) is written with CR LF by the run engine
// (common/runengine.h), whose checks and messages apply. The star counter shows each
// record's line number (1 for the first) before it is read, and the progress bar, whose
// maximum is the number of data lines, advances one step for each line consumed.
ubvfileresult processjohnsonfile(const ubvfilesettings& settings, const filerunprogress& progress);

}  // namespace quorvel

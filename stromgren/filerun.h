// Reduction of a whole Strömgren star file into a result file: the run shared by the
// window's "Process" button and the command line.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/runtypes.h"
#include "common/tables.h"
#include "stromgren/reduction.h"
#include "stromgren/starrecord.h"
#include "tables/tableformat.h"

namespace quorvel {

// The calibration groups of a result file, in the order their columns are written.
enum calibgroup : int { groupuvbybeta = 0, groupribas, groupbalona, groupmoon, groupcastelli };
inline constexpr int groupcount = 5;

// Column names a group adds to the header line.
extern const std::array<const char*, groupcount> groupheaders;

// Settings of a file run, as the File Processing and Calibration Settings pages hold them.
struct filerunsettings {
    std::string inputfile;                  // "-" reads standard input
    std::string outputfile;                 // "-" writes standard output
    std::array<bool, groupcount> groups{};  // ticked groups, indexed by calibgroup
    reductionsettings settings;  // errorcalc, useinputsptyp, teffrecheck, a3f0choice, f0g2choice
    bool deredden = true;        // "do not deredden colors" unticked
    unsigned threads = 1;        // stars reduced at once; the output is the same for any number
    const std::atomic<bool>* stoprequest = nullptr;  // set to stop the run (signal handler)
    tableio tables;  // optional table input and output (common/records.h)
};

// Reduces a star file into a result file.
//
// Given:     settings  file names, ticked groups, reduction settings
//            progress  callbacks for messages, star counter and progress bar
// Returned:  the outcome; the result file holds one line per star (header first, CR LF
//            line ends), written block by block in input order by the run engine
//            (common/runengine.h), whose checks and messages apply.
// Comment lines and blank lines are not stars; each advances the progress bar by one step
// at the next reduced star (a star outside the input limits is written with warning 23
// and does not move the bar). Without a ticked group the run stops at the first star
// with "no calibration!!!". The stars are reduced on worker threads at the lowest
// scheduling priority.
filerunresult processstromgrenfile(const filerunsettings& settings,
                                   const filerunprogress& progress);

// The header's calibration columns for the ticked groups.
std::string groupheader(const std::array<bool, groupcount>& groups);

}  // namespace quorvel

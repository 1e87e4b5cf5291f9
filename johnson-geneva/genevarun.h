// The Geneva tab without its widgets: the "Calculate" button of the Interactive Input
// page and the file run shared by the "Process" button and the command line.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "common/runtypes.h"
#include "johnson-geneva/genevastar.h"
#include "tables/tableformat.h"

namespace quorvel {

// The texts of the Interactive Input page's boxes and its "Fe/H" group.
struct genevapageinput {
    std::string u;      // Edit38
    std::string v;      // Edit39
    std::string b1;     // Edit41
    std::string b2;     // Edit42
    std::string v1;     // Edit43
    std::string g;      // Edit44
    std::string eb2v1;  // Edit45; empty (or without a digit) counts as 0
    int feh = 0;        // RadioGroup4: the chosen item "-1", "0" or "1" as -1, 0 or +1
};

// What a calculation shows. When reduced is false the window empties the result boxes.
struct genevapageresult {
    std::vector<std::string> memo;  // Memo4, whole (the box is emptied first)
    bool reduced = false;
    std::string error;   // a data file of the engine that cannot be read (also in memo)
    std::string teff;    // Edit46
    std::string logg;    // Edit40
    std::string feh;     // Edit47
    std::string eteff;   // Edit52
    std::string elogg;   // Edit53
    std::string efeh;    // Edit54
    std::string d;       // Edit48
    std::string m2;      // Edit49
    std::string x;       // Edit50
    std::string y;       // Edit51
    std::string z;       // Edit63
    std::string pt;      // Edit58
    std::string pg;      // Edit59
    std::string dv1g;    // Edit64
    std::string sptype;  // Edit60
};

// The "Calculate" button.
//
// Given:     star   the page's star record (reset first)
//            input  the box texts and the "Fe/H" choice
// Returned:  star   the indices, eb2v1, feh and the engine's results
//            the Messages box and the result boxes. The boxes are read with
//            readnumericfield. U, V, B1, B2, V1, G are read in that order; the first
//            that is not a number stops with "no U given" ... "no G given"; an E(B2-V1)
//            box with digits that are not one number stops with "E(B2-V1) is not a
//            number" (empty: 0). Then "Working..."; when B2 - V1 - E(B2-V1) > 0.5,
//            "out of calibration : (B2-V1)>0.5" and "Done" with no result. Otherwise the
//            engine is called with [M/H] from the group, the results are shown in fixed
//            notation at least four characters wide (Teff and its error without
//            decimals, everything else with four; "NA" for a value the engine does not
//            compute), then the texts of the raised warnings (1 to 17), the lines of
//            genevadomainmessages and "Done ". Engine data that cannot be read end the
//            calculation with a message naming the file.
genevapageresult calculategenevastar(stargenevainfo& star, const genevapageinput& input);

// Reduces one record of a Geneva star file or table: the one routine of the file run for
// a line (reducegenevanumbers in recordnumbers.h is its twin for numbers).
//
// Given:     info     the fields of the line (dateiinfo.fields)
//            numbers  the fields handed over already read (indices, E(B2-V1), [M/H]), or
//                     null
// Returned:  star     reset (initstargeneva), read by readgenevafields and reduced by
//                     reducegenevafilestar
void reducegenevarecord(dateiinfo& info, const fieldnumbers* numbers, stargenevainfo& star);

// Reduces a Geneva star file into a result file.
//
// Given:     inputfile   Edit55; "-" reads standard input
//            outputfile  Edit56; "-" writes standard output
//            progress    callbacks for messages, star counter and progress bar
// Returned:  the outcome (status done, noinput, nooutput, cannotopen, missingtable or
//            outputfailed; starswritten). Messages: "No input filename!", "No output
//            filename!" (the name empty, ending in "/" or equal to that text), "Can not
//            open file!", the message naming a missing engine data file, or "Working..."
//            and at the end "Done" (or the message of an output that cannot be written).
// Input: a header line, then one star per line: name, U, V, B1, B2, V1, G, E(B2-V1),
// [M/H] (readstarlinegeneva). Comment lines ("#") and blank lines are no stars. Every
// star is written (formatstarlinegeneva), reduced or not (reducegenevafilestar); the
// result file is begun afresh with genevafileheader, each line written with CR LF by the
// run engine (common/runengine.h), whose checks and messages apply, on `threads` worker
// threads (the output is the same for any number). The star counter shows each record's
// line number (1 for the first) before it is read, and the progress bar, whose maximum
// is the number of data lines, advances one step for each line consumed, at the next
// star written. stoprequest, when set, stops the run (signal handler). tables: optional
// table input and output (common/records.h).
filerunresult processgenevafile(const std::string& inputfile, const std::string& outputfile,
                                const filerunprogress& progress, unsigned threads = 1,
                                const std::atomic<bool>* stoprequest = nullptr,
                                const tableio& tables = {});

}  // namespace quorvel

// The catalogue tools: small batch runs that clean and merge comma-separated star
// lists and prepare target lists for the BRITE satellites from catalogue and SIMBAD
// query files.
//
// Every tool streams its inputs line by line (a file of any size) and returns a result
// whose `ok` is false with an `error` text naming the file and the reason when a file
// cannot be opened, read or written, or an input breaks the tool's rules. Outputs are
// written whole or not at all (toolwriter): a file takes its new content only when it is
// complete, and a run that fails or throws leaves it as it was, with no half file beside
// it. An output that is one of the run's inputs (by device and inode) is refused, and so
// is an output that another run is writing. Before a run changes files that exist it asks
// its `confirm` question (none: it goes on); "no" ends it with nothing written and
// `declined` set. Summary lines (counts, lines skipped) go to the message sink. Output
// lines end as the first line of the tool's main input ends (CR LF or LF).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/toolfiles.h"

namespace quorvel {

// ---------------------------------------------------------------------------------
// killdouble
// ---------------------------------------------------------------------------------

struct killdoublesettings {
    std::filesystem::path inputfile;   // the list to clean
    std::filesystem::path outputfile;  // written anew; must not be the input file
    toolconfirm confirm;               // asked before an existing output is replaced
};

struct killdoubleresult {
    bool ok = false;
    bool declined = false;  // the question was answered no: nothing written
    std::string error;
    std::int64_t linesread = 0;
    std::int64_t lineswritten = 0;
};

// Removes repeated entries from a list: of each run of consecutive lines with the same
// key only the last line is kept.
//
// Given:     settings  input and output file
//            messages  receives the counts of lines written and dropped
// Returned:  the result; the output holds the kept lines in input order, each byte for
//            byte as read (its line end included).
// The key of a line is its text up to and including its first comma (exact,
// case-sensitive comparison); a line without a comma is its own key, so only an
// identical neighbouring line replaces it.
killdoubleresult killdouble(const killdoublesettings& settings, const toolmessages& messages = {});

// ---------------------------------------------------------------------------------
// zusammen
// ---------------------------------------------------------------------------------

struct zusammensettings {
    std::filesystem::path koordinatenfile = "koordinaten.csv";  // coordinates, by key
    std::filesystem::path farbenfile = "farben.csv";            // colours, by key
    std::filesystem::path zusammenfile = "zusammen.csv";        // written anew
    toolconfirm confirm;  // asked before an existing output is replaced
};

struct zusammenresult {
    bool ok = false;
    bool declined = false;  // the question was answered no: nothing written
    std::string error;
    std::int64_t lineswritten = 0;
    std::int64_t skippedkoordinaten = 0;  // lines whose first field is not an integer
    std::int64_t skippedfarben = 0;
};

// Merges a coordinate list and a colour list on their key, the integer in the first
// field.
//
// Given:     settings  the two input files (each in ascending order of its key) and
//                      the output file
//            messages  receives the counts of lines written and skipped
// Returned:  the result; the output holds, for every coordinate line whose key occurs
//            in the colour list, the coordinate line, a comma and the colour line. A
//            colour line is matched by every following coordinate line with its key;
//            of several colour lines with one key the first is used. The run ends when
//            either list ends. A line whose first field (blanks trimmed) is not an
//            integer is skipped, counted and never matched. A key below an earlier key
//            of the same file ends the run with an error (and no output), as the merge
//            would otherwise miss lines without notice.
zusammenresult zusammen(const zusammensettings& settings, const toolmessages& messages = {});

// ---------------------------------------------------------------------------------
// The BRITE folder
// ---------------------------------------------------------------------------------

// The default BRITE folder: "BRITE" in the user's home folder ($HOME, or %USERPROFILE%
// on Windows); "BRITE" in the current folder when neither is set.
std::filesystem::path defaultbritefolder();

// The subfolders of the BRITE folder: "visat" (catalogue search) and "simbad" (SIMBAD
// neighbour listings).
std::filesystem::path visatfolder(const std::filesystem::path& britefolder);
std::filesystem::path simbadfolder(const std::filesystem::path& britefolder);

// ---------------------------------------------------------------------------------
// britehd
// ---------------------------------------------------------------------------------

struct britehdsettings {
    std::filesystem::path britefolder = defaultbritefolder();
    std::filesystem::path inputfile;   // empty: "BRITE_HD.csv" in the visat folder
    std::filesystem::path outputfile;  // empty: "BRITE_HDout.csv" in the visat folder
    // Input lines searched together in one pass over the catalogues; bounds the memory
    // a run holds (each catalogue is read once per group).
    std::size_t grouplines = 50000;
    toolconfirm confirm;  // asked before an existing output is replaced
};

struct britehdresult {
    bool ok = false;
    bool declined = false;  // the question was answered no: nothing written
    std::string error;
    std::int64_t lineswritten = 0;
    std::int64_t linesfound = 0;  // lines found in at least one catalogue
    std::int64_t blanklines = 0;  // empty input lines, written as "," without a search
    std::int64_t catalogues = 0;  // catalogue files named in "cat.csv"
};

// Looks every line of a star list up in the catalogues of the visat folder.
//
// Given:     settings  BRITE folder, input and output file
//            messages  receives the counts of lines written and found
// Returned:  the result; one output line per input line: the input line followed by a
//            comma, and then, for every catalogue line that contains that text (the
//            input line and a comma, case-sensitive), a comma and the catalogue's file
//            name, catalogues in the order of "cat.csv" and each in line order; a
//            catalogue line that holds the text twice counts once. A line found in no
//            catalogue is written with its one comma. An empty input line is not looked
//            up (its text "," is in almost every line) and is written as ",".
// The catalogue files are named one per line in "cat.csv" in the visat folder (blank
// lines are passed over); a name that is not a plain file name (isplainfilename) ends
// the run before the output is created, as does a catalogue that cannot be opened.
britehdresult britehd(const britehdsettings& settings, const toolmessages& messages = {});

// ---------------------------------------------------------------------------------
// britesimbad
// ---------------------------------------------------------------------------------

// Lines holding any of these object types (case-sensitive) are left out of the files
// that britesimbad writes.
inline constexpr std::array<std::string_view, 37> objecttypes = {
    "BL Lac - type object",
    "Bright Nebula",
    "Cloud of unknown nature",
    "Cluster of Galaxies",
    "Dark Nebula",
    "Emission-line galaxy",
    "Galaxy",
    "Galaxy in Cluster of Galaxies",
    "Galaxy in Pair of Galaxies",
    "gamma-ray Burst",
    "gamma-ray source",
    "Group of Galaxies",
    "HI (neutral) region",
    "High Mass X-ray Binary",
    "High-velocity Cloud",
    "HII (ionized) region",
    "Interacting Galaxies",
    "LINER-type Active Galaxy Nucleus",
    "Low Mass X-ray Binary",
    "Low Surface Brightness Galaxy",
    "Maser",
    "Molecular Cloud",
    "Nebula of unknown nature",
    "Pair of Galaxies",
    "Part of a Galaxy",
    "Part of Cloud",
    "Possible Quasar",
    "Pulsar",
    "Quasar",
    "Radio Galaxy",
    "Radio-source",
    "Reflection Nebula",
    "Region defined in the sky",
    "Seyfert 1 Galaxy",
    "Seyfert 2 Galaxy",
    "Starburst Galaxy",
    "X-ray source",
};

// The separator that ends a block of a SIMBAD listing (20 minus signs).
inline constexpr std::string_view simbadseparator = "--------------------";

// Blocks longer than this are unusual for a SIMBAD neighbour listing; they are
// processed whole and counted.
inline constexpr std::int64_t longblocklines = 1260;

struct britesimbadsettings {
    std::filesystem::path britefolder = defaultbritefolder();
    std::filesystem::path inputfile;  // empty: "temp.csv" in the simbad folder
    toolconfirm confirm;              // asked before existing files are replaced or appended to
};

// NRofPollution files held open (unfinished) at once in a run; past this number those
// open are completed before another is opened.
inline constexpr std::size_t openappendfiles = 256;

struct britesimbadresult {
    bool ok = false;
    bool declined = false;  // the question was answered no: nothing written
    std::string error;
    std::int64_t blocks = 0;          // blocks written (the last BRITE_ID number)
    std::int64_t longblocks = 0;      // blocks of more than longblocklines lines
    std::int64_t linesafterlast = 0;  // lines after the last separator, not processed
};

// True when a line contains one of the 37 objecttypes.
bool hasexcludedtype(std::string_view line);

// Angular distance measure between a target and a neighbour of a SIMBAD listing.
//
// Given:     alpha, delta  right ascension and declination in radians
// Returned:  alpha' = alpha x 12/pi x 60 / 15 and delta' = delta x 180/pi x 60,
//            evaluated in extended precision and stored in single precision.
void simbadcoordinates(long double alpha, long double delta, float& alphap, float& deltap);

// Given:     the converted coordinates of the target and of a neighbour
// Returned:  sqrt((alpha't - alpha')^2 + (delta't - delta')^2), the root taken in
//            extended precision, stored in single precision.
float simbaddistance(float alphat, float deltat, float alpha, float delta);

// Splits a SIMBAD neighbour listing into per-target files for the BRITE planning.
//
// Given:     settings  BRITE folder and input listing
//            messages  receives the counts of blocks, long blocks and unprocessed lines
// Returned:  the result. Files written in the simbad folder:
//            "polutedNRandNAMES.csv" (written anew): per block, field 2 of the target,
//                a comma and N;
//            "NRofPollution" + N (four digits) + ".csv" (appended to, created when
//                missing; also across runs): the lines of every block with N
//                neighbours, separator included;
//            "BRITE_ID" + j (four digits) + ".csv" (written anew) for the j-th block:
//                the block's lines without the separator.
// A block is a run of lines ended by a line containing simbadseparator; of its L lines
// line 1 is the target, lines 2 to L-2 are its N = L-3 neighbours, line L-1 is
// carried along unchanged. Field 2 is the name, fields 3 and 4 the right ascension and
// declination in radians. The target line is written with ",0" appended, every
// neighbour with a comma and its distance (simbaddistance, written by formatgeneral
// with 15 digits; "NA", no value, when the distance is not finite in single precision).
// Lines holding one of the objecttypes are left out of both files.
// Lines after the last separator are not processed (and counted).
// The whole listing is checked before anything is written, so that these errors end
// the run with no file changed: a block of fewer than three lines, a coordinate of the
// target or a neighbour that is not a number or overflows, a missing simbad folder, an
// output that is the input. A file that cannot be written ends the run where it stands:
// the BRITE_ID files of the blocks before are complete, polutedNRandNAMES.csv and the
// NRofPollution files are as they were (so that running again adds no block twice),
// unless more than openappendfiles of them were needed, when those completed stay.
britesimbadresult britesimbad(const britesimbadsettings& settings,
                              const toolmessages& messages = {});

}  // namespace quorvel

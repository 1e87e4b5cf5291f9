// quorvel-kest killdouble, zusammen, britehd and britesimbad: the catalogue tools from
// the command line.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tools/catalogtools.h"

using namespace quorvel;
using cli::args;
using cli::usageerror;

namespace {

const char* const killdoubleusage = "  quorvel-kest killdouble INPUT OUTPUT\n";
const char* const zusammenusage = "  quorvel-kest zusammen [KOORDINATEN FARBEN OUTPUT]\n";
const char* const britehdusage = "  quorvel-kest britehd [INPUT [OUTPUT]] [--brite-folder DIR]\n";
const char* const britesimbadusage = "  quorvel-kest britesimbad [INPUT] [--brite-folder DIR]\n";

const char* const killdoublemanual = R"(KILLDOUBLE
  Removes repeated entries from the list INPUT into OUTPUT (written anew): of each run
  of consecutive lines with the same key, the text up to and including the first comma,
  only the last line is kept. Lines are copied byte for byte.

  Every catalogue tool writes its files whole or not at all: an existing file is
  replaced (or, for NRofPollutionNNNN.csv, added to) only when the run completes, and a
  run that fails leaves it as it was. An output that is one of the inputs, under any
  name or link, is refused, and so is one that another run is writing.
)";

const char* const zusammenmanual = R"(ZUSAMMEN
  Merges a coordinate list and a colour list on the whole number in their first field;
  both must be in ascending order of it. Every coordinate line whose number occurs in
  the colour list is written with a comma and the colour line. Default files:
  koordinaten.csv, farben.csv and zusammen.csv in the current folder. Lines whose first
  field is not a whole number are skipped and counted.
)";

const char* const britehdmanual = R"(BRITEHD
  Looks every line of INPUT (default DIR/visat/BRITE_HD.csv) up in the catalogue files
  named one per line in DIR/visat/cat.csv, and writes to OUTPUT (default
  DIR/visat/BRITE_HDout.csv) the line, a comma, and a comma and the catalogue's name
  for every catalogue line that contains the line followed by a comma.

  --brite-folder DIR   the BRITE folder (default: BRITE in the home folder)
)";

const char* const britesimbadmanual = R"(BRITESIMBAD
  Splits the SIMBAD neighbour listing INPUT (default DIR/simbad/temp.csv), blocks of a
  target, its N neighbours and one closing line ended by a line of 20 minus signs, into
  DIR/simbad: polutedNRandNAMES.csv (target name and N per block), NRofPollutionNNNN.csv
  (appended: every block with N neighbours) and BRITE_IDjjjj.csv (the j-th block).
  Neighbours get their distance from the target appended; lines of galaxies, nebulae
  and other non-stellar objects are left out. The whole listing is checked before a
  file is written: a broken block changes no file.

  --brite-folder DIR   the BRITE folder (default: BRITE in the home folder)
)";

// The exit code of a run; a failed run's message goes to standard error.
int finish(bool ok, const std::string& error) {
    if (ok) return cli::exitok;
    std::cerr << "quorvel-kest: " << error << '\n';
    return cli::exiterror;
}

toolmessages tostderr() {
    return [](const std::string& line) { std::cerr << line << '\n'; };
}

std::filesystem::path britefolderfrom(const args& a) {
    const std::string dir = a.value("--brite-folder");
    if (a.values.count("--brite-folder") && dir.empty()) {
        throw usageerror{"--brite-folder needs a folder"};
    }
    return dir.empty() ? defaultbritefolder() : std::filesystem::path(dir);
}

const cli::registration killdoublecommand({"killdouble", killdoubleusage, killdoublemanual, 40,
                                           [](int argc, char** argv) {
                                               const args a = cli::parseargs(argc, argv, 2, {}, {});
                                               if (a.has("--help"))
                                                   return std::cout << cli::helptext(), cli::exitok;
                                               if (a.positional.size() != 2)
                                                   throw usageerror{
                                                       "killdouble needs INPUT and OUTPUT"};
                                               killdoublesettings set;
                                               set.inputfile = a.positional[0];
                                               set.outputfile = a.positional[1];
                                               const auto r = killdouble(set, tostderr());
                                               return finish(r.ok, r.error);
                                           }});

const cli::registration zusammencommand(
    {"zusammen", zusammenusage, zusammenmanual, 41, [](int argc, char** argv) {
         const args a = cli::parseargs(argc, argv, 2, {}, {});
         if (a.has("--help")) return std::cout << cli::helptext(), cli::exitok;
         zusammensettings set;
         if (a.positional.size() == 3) {
             set.koordinatenfile = a.positional[0];
             set.farbenfile = a.positional[1];
             set.zusammenfile = a.positional[2];
         } else if (!a.positional.empty()) {
             throw usageerror{"zusammen takes no files or all three: KOORDINATEN FARBEN OUTPUT"};
         }
         const auto r = zusammen(set, tostderr());
         return finish(r.ok, r.error);
     }});

const cli::registration britehdcommand(
    {"britehd", britehdusage, britehdmanual, 42, [](int argc, char** argv) {
         const args a = cli::parseargs(argc, argv, 2, {"--brite-folder"}, {});
         if (a.has("--help")) return std::cout << cli::helptext(), cli::exitok;
         if (a.positional.size() > 2) throw usageerror{"britehd takes at most INPUT and OUTPUT"};
         britehdsettings set;
         set.britefolder = britefolderfrom(a);
         if (a.positional.size() > 0) set.inputfile = a.positional[0];
         if (a.positional.size() > 1) set.outputfile = a.positional[1];
         const auto r = britehd(set, tostderr());
         return finish(r.ok, r.error);
     }});

const cli::registration britesimbadcommand(
    {"britesimbad", britesimbadusage, britesimbadmanual, 43, [](int argc, char** argv) {
         const args a = cli::parseargs(argc, argv, 2, {"--brite-folder"}, {});
         if (a.has("--help")) return std::cout << cli::helptext(), cli::exitok;
         if (a.positional.size() > 1) throw usageerror{"britesimbad takes at most INPUT"};
         britesimbadsettings set;
         set.britefolder = britefolderfrom(a);
         if (!a.positional.empty()) set.inputfile = a.positional[0];
         const auto r = britesimbad(set, tostderr());
         return finish(r.ok, r.error);
     }});

}  // namespace

// Look-up of the program's data files: calibration tables, engine grids, banner, manual.
// The engines and the reductions share this one search order.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// The folders searched for a data file named without a folder, in order:
//   1. the data folder chosen by the front end (setdatafolderoption, the command line's
//      --data-dir) or, when none is chosen, the folder named by the environment variable
//      QUORVEL_KEST_DATA (when set);
//   2. the current working directory;
//   3. the "data" folder beside the running binary (the build tree's layout);
//   4. <prefix>/share/quorvel-kest, found relative to the running binary
//      (<prefix>/bin/../share/quorvel-kest), wherever the program was installed;
//   5. the data folder of the configured install prefix, when it differs from 4 (for a
//      program that embeds the core, such as the Python interpreter).
std::vector<std::filesystem::path> datafolders();

// The bundled data folders among datafolders() (3 to 5 above): those that hold the copy
// of the tables that comes with the program.
std::vector<std::filesystem::path> bundleddatafolders();

// Chooses the data folder searched first for the rest of the process (the command
// line's --data-dir); it replaces QUORVEL_KEST_DATA. A relative folder is taken from the
// current working directory now. An empty path removes the choice.
void setdatafolderoption(const std::filesystem::path& folder);

// Why a folder cannot serve as the data folder: empty when it is a folder that holds at
// least one table (a file ending in .cal or .csv); otherwise a text that names the
// folder, e.g. the folder "/data/qk" does not exist.
std::string datafolderproblem(const std::filesystem::path& folder);

// Result of a data-file look-up.
struct datafilelookup {
    std::filesystem::path path;  // the file found, or the name as given
    bool found = false;
    std::vector<std::filesystem::path> searched;  // the folders looked in
};

// Finds a data file. A name that contains a folder is taken as it is; a bare name is
// searched in datafolders().
// When the file is taken from the current working directory while a bundled data folder
// holds another file of that name, the notice handler (setdatafilenotices) receives one
// line that names both files, once per file and process.
datafilelookup locatedatafile(const std::string& name);

// Receives the notices of locatedatafile: one line per data file taken from the current
// working directory instead of the bundled copy. Called under a lock, from whichever
// thread looked the file up; an empty function drops the notices (the default).
void setdatafilenotices(std::function<void(const std::string&)> handler);

// One message that names a missing file and the folders searched, e.g.
// Calibration table "olsen1984.cal" not found (searched: /home/a, /opt/qk/bin/data).
std::string missingfilemessage(const std::string& what, const datafilelookup& lookup);

}  // namespace quorvel

// The sub-commands of quorvel-kest. Each command file registers its commands with a
// static `registration` object; main() finds them by name.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "stromgren/filerun.h"

namespace cli {

// Thrown for a usage error: main() prints the text and exits with code 2.
struct usageerror {
    std::string text;
};

// Command-line arguments after the command name.
struct args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // --name VALUE or --name=VALUE
    std::map<std::string, bool> flags;          // --name

    bool has(const std::string& flag) const { return flags.count(flag) > 0; }
    std::string value(const std::string& name, const std::string& fallback = "") const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// Splits argv[first..] into positional arguments, options with values (valueoptions)
// and flags (flagoptions); an unknown option is a usage error. "--help" is always a flag.
args parseargs(int argc, char** argv, int first, const std::vector<std::string>& valueoptions,
               const std::vector<std::string>& flagoptions);

// Exit codes of every command.
inline constexpr int exitok = 0;
inline constexpr int exiterror = 1;  // a reduction error the user must see
inline constexpr int exitusage = 2;
inline constexpr int exitnoresult = 3;  // a file run in which no star got a Teff

struct command {
    std::string name;
    std::string usage;                              // lines for the USAGE section
    std::string manual;                             // the command's section of --help
    int order = 50;                                 // place in the help text
    std::function<int(int argc, char** argv)> run;  // argv[1] is the command name
};

struct registration {
    explicit registration(command c);
};

const std::vector<command>& commands();

// JSON text of a string, quoted and escaped.
std::string jsonstring(const std::string& s);

// JSON number with up to `decimals` decimals (trailing zeros dropped); null for the
// no-value marker 9999 and for values that are not finite.
std::string jsonnumber(long double v, int decimals);

// JSON array of strings.
std::string jsonarray(const std::vector<std::string>& items);

// Exit code of a file run: 0 done, 3 done but no star got a Teff (noresult), 2 a usage
// problem (no file name, no calibration),
// 128 + the signal for a run stopped by SIGINT or SIGTERM, 1 any other failure.
int exitcodeof(quorvel::filerunstatus status, bool noresult = false);

// The worker threads of a file run from --threads (a whole number from 1 to 1024);
// default all cores.
unsigned threadsoption(const args& a);

// Stops file runs on SIGINT and SIGTERM: while an object lives, either signal sets
// request() (the run then writes its finished lines and ends as interrupted) instead of
// ending the program at once. SIGXFSZ is ignored meanwhile, so that a file-size limit is
// a write error of the run.
class stoponsignal {
  public:
    stoponsignal();
    ~stoponsignal();
    stoponsignal(const stoponsignal&) = delete;
    stoponsignal& operator=(const stoponsignal&) = delete;
    const std::atomic<bool>* request() const;
};

// The option --data-dir DIR of every command that reads data files.
inline const std::string datadiroption = "--data-dir";

// Applies --data-dir when it is given: DIR becomes the folder searched first for the data
// files, before the current folder and the bundled copy. An empty DIR is a usage error;
// a DIR that does not exist or holds no tables is an error naming the folder (exit code
// 1), never a silent fall-back to the other folders.
void applydatadir(const args& a);

// The full --help text.
std::string helptext();

// A progress bar on standard error when it is a terminal: maximum, then advances; without
// a maximum (a pipe) the lines done.
class progressbar {
  public:
    progressbar();
    bool active() const { return active_; }
    void maximum(int n) { maximum_ = n; }
    void advance(int steps);
    void clear();
    // A message line, printed above the bar.
    void message(const std::string& text);
    // Callbacks of a file run that drive this bar and print its messages.
    quorvel::filerunprogress callbacks();

  private:
    bool active_ = false;
    int maximum_ = 0;
    int position_ = 0;
    int shown_ = -1;
};

}  // namespace cli

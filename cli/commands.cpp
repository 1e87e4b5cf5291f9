#include "cli/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <thread>

#include "common/datalookup.h"
#include "common/numbers.h"
#include "common/version.h"

namespace cli {

namespace {
std::vector<command>& registry() {
    static std::vector<command> list;
    return list;
}
}  // namespace

registration::registration(command c) {
    auto& list = registry();
    list.push_back(std::move(c));
    std::stable_sort(list.begin(), list.end(),
                     [](const command& a, const command& b) { return a.order < b.order; });
}

const std::vector<command>& commands() {
    return registry();
}

args parseargs(int argc, char** argv, int first, const std::vector<std::string>& valueoptions,
               const std::vector<std::string>& flagoptions) {
    args a;
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        std::string value;
        bool hasvalue = false;
        if (s.rfind("--", 0) == 0) {
            if (const auto eq = s.find('='); eq != std::string::npos) {
                value = s.substr(eq + 1);
                s = s.substr(0, eq);
                hasvalue = true;
            }
        }
        const bool takesvalue =
            std::find(valueoptions.begin(), valueoptions.end(), s) != valueoptions.end();
        const bool isflag = s == "--help" || std::find(flagoptions.begin(), flagoptions.end(), s) !=
                                                 flagoptions.end();
        if (takesvalue) {
            if (!hasvalue) {
                if (i + 1 >= argc) throw usageerror{"option " + s + " needs a value"};
                value = argv[++i];
            }
            a.values[s] = value;
        } else if (isflag) {
            if (hasvalue) throw usageerror{"option " + s + " takes no value"};
            a.flags[s] = true;
        } else if (s.size() > 1 && s[0] == '-') {
            throw usageerror{"unknown option " + s};
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

std::string jsonstring(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string jsonnumber(long double v, int decimals) {
    if (v == 9999.0L || !std::isfinite(v)) return "null";
    std::string t = quorvel::fixedformat(v, 1, decimals);
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

std::string jsonarray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + jsonstring(items[i]);
    return out + "]";
}

namespace {

std::atomic<bool> stoprequested{false};
std::atomic<int> caughtsignal{0};

extern "C" void onstopsignal(int sig) {
    caughtsignal = sig;
    stoprequested = true;
}

}  // namespace

stoponsignal::stoponsignal() {
    struct sigaction sa {};
    sa.sa_handler = onstopsignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A result larger than the process may write (ulimit -f) is a write error the run
    // reports, its earlier output kept, instead of the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

stoponsignal::~stoponsignal() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
}

const std::atomic<bool>* stoponsignal::request() const {
    return &stoprequested;
}

unsigned threadsoption(const args& a) {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (a.values.count("--threads")) {
        const auto n = quorvel::parsenumber(a.value("--threads"));
        if (!n || *n < 1 || *n > 1024 || *n != std::floor(*n)) {
            throw usageerror{"--threads takes a whole number from 1 to 1024"};
        }
        threads = static_cast<unsigned>(*n);
    }
    return threads;
}

void applydatadir(const args& a) {
    if (!a.values.count(datadiroption)) return;
    const std::string dir = a.value(datadiroption);
    if (dir.empty()) throw usageerror{datadiroption + " needs a folder"};
    if (const std::string problem = quorvel::datafolderproblem(dir); !problem.empty()) {
        throw std::runtime_error(datadiroption + ": " + problem);
    }
    quorvel::setdatafolderoption(dir);
}

int exitcodeof(quorvel::filerunstatus status, bool noresult) {
    switch (status) {
        case quorvel::filerunstatus::done:
            return noresult ? exitnoresult : exitok;
        case quorvel::filerunstatus::noinput:
        case quorvel::filerunstatus::nooutput:
        case quorvel::filerunstatus::nocalibration:
            return exitusage;
        case quorvel::filerunstatus::interrupted:
            return 128 + (caughtsignal != 0 ? caughtsignal.load() : SIGINT);
        default:
            return exiterror;
    }
}

quorvel::filerunprogress progressbar::callbacks() {
    quorvel::filerunprogress progress;
    progress.message = [this](const std::string& m) { message(m); };
    // Without a terminal on standard error no bar is drawn: the run then neither counts
    // the input's lines beforehand nor reports every star.
    if (active_) {
        progress.maximum = [this](int n) { maximum(n); };
        progress.advance = [this](int n) { advance(n); };
    }
    progress.failure = [this](const std::string& text, const std::string& detail) {
        message(detail.empty() ? text : text + " (" + detail + ")");
    };
    return progress;
}

std::string helptext() {
    std::string text =
        "quorvel-kest - atmospheric parameters of stars from Stromgren uvby-beta, Johnson and\n"
        "Geneva photometry\n\nUSAGE\n";
    for (const auto& c : commands()) text += c.usage;
    text += "  quorvel-kest --help | --version\n";
    for (const auto& c : commands()) text += "\n" + c.manual;
    text +=
        "\nEXIT CODES\n"
        "  0 success; 1 a reduction error the user must see (a missing table or data file,\n"
        "  unreadable input, unwritable output, and for one star a missing index or indices\n"
        "  out of limits; in a file such stars are written with their warnings; an output\n"
        "  that is the input file or that another run is writing); 2 usage error; 3 a file\n"
        "  run that read stars but got a Teff for none of them (most likely a file of another\n"
        "  system or with its columns in another order; the result file is written); 130 or\n"
        "  143 a file run stopped by SIGINT or SIGTERM (the lines reduced before the signal\n"
        "  are written whole).\n"
        "\nDATA FILES\n"
        "  The calibration tables and model grids are looked up by name in: the folder of\n"
        "  --data-dir DIR (star, stromgren, geneva, geneva-star) or, without it, of the\n"
        "  environment variable QUORVEL_KEST_DATA; the current folder; the folder data\n"
        "  beside the program; PREFIX/share/quorvel-kest of the installed program (found\n"
        "  from the program's own folder PREFIX/bin). A --data-dir that does not exist or\n"
        "  holds no tables (.cal or .csv files) is an error (exit code 1). A table taken\n"
        "  from the current folder while the program's own copy exists is named on standard\n"
        "  error; a missing table is an error that names the folders searched.\n"
        "\nFILE RUNS\n"
        "  Every file run reads its input once (a pipe, FIFO or - streams), takes LF, CR LF\n"
        "  and lone CR as line ends, refuses an output that is the input file, locks its\n"
        "  output against a second run, and ends with a summary line: stars reduced, stars\n"
        "  with warnings, stars without any Teff (not reduced, or no calibration gave one).\n"
        "  A failure names the file and the reason.\n"
        "  quorvel-kest --version (-V) prints the program's name and version.\n";
    return text;
}

progressbar::progressbar() : active_(::isatty(2) != 0) {}

void progressbar::advance(int steps) {
    position_ += steps;
    if (!active_) return;
    if (maximum_ <= 0) {
        // A stream without a known length: the lines done, every 1000 lines.
        if (position_ / 1000 == shown_) return;
        shown_ = position_ / 1000;
        std::cerr << "\r" << position_ << " lines" << std::flush;
        return;
    }
    const int width = 40;
    const int filled =
        std::min(width, static_cast<int>(static_cast<long long>(position_) * width / maximum_));
    if (filled == shown_) return;
    shown_ = filled;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(width - filled), ' ') << "] " << position_
              << '/' << maximum_ << std::flush;
}

void progressbar::clear() {
    if (active_ && shown_ >= 0) std::cerr << "\r\033[K" << std::flush;
    shown_ = -1;
}

void progressbar::message(const std::string& text) {
    clear();
    std::cerr << text << '\n';
}

}  // namespace cli

int main(int argc, char** argv) {
    using namespace cli;
    if (argc < 2) {
        std::cerr << helptext();
        return exitusage;
    }
    const std::string name = argv[1];
    // A table taken from the current folder instead of the bundled one is announced.
    quorvel::setdatafilenotices([](const std::string& line) { std::cerr << line << '\n'; });
    int code = exitok;
    try {
        if (name == "--help" || name == "-h" || name == "help") {
            std::cout << helptext();
        } else if (name == "--version" || name == "-V") {
            std::cout << quorvel::programname << ' ' << quorvel::programversion << '\n';
        } else {
            code = -1;
            for (const auto& c : commands()) {
                if (c.name == name) {
                    code = c.run(argc, argv);
                    break;
                }
            }
            if (code == -1) throw usageerror{"unknown command " + name};
        }
    } catch (const usageerror& e) {
        std::cerr << "quorvel-kest: " << e.text << "\n(see quorvel-kest --help)\n";
        return exitusage;
    } catch (const std::bad_alloc&) {
        std::cerr << "quorvel-kest: not enough memory\n";
        return exiterror;
    } catch (const std::exception& e) {
        std::cerr << "quorvel-kest: " << e.what() << '\n';
        return exiterror;
    }
    // What was written to standard output must have reached it (a full disk, /dev/full).
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) {
        std::cerr << "quorvel-kest: cannot write to standard output: " << std::strerror(errno)
                  << '\n';
        return exiterror;
    }
    return code;
}

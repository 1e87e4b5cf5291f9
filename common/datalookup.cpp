#include "common/datalookup.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

// The installed data folder relative to the installed binary (from the install layout's
// bin folder to its share/quorvel-kest folder), and the data folder of the configured
// install prefix; both set by the build.
#ifndef QK_DATADIR_FROM_BINDIR
#define QK_DATADIR_FROM_BINDIR "../share/quorvel-kest"
#endif
#ifndef QK_INSTALLED_DATADIR
#define QK_INSTALLED_DATADIR "/usr/local/share/quorvel-kest"
#endif

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// Folder of the running binary, found once.
const fs::path& binaryfolder() {
    static const fs::path folder = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }();
    return folder;
}

// The front end's choice of data folder and the notice handler, with their lock.
std::mutex& statemutex() {
    static std::mutex mutex;
    return mutex;
}
fs::path& optionfolder() {
    static fs::path folder;
    return folder;
}
std::function<void(const std::string&)>& noticehandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}
// The files of the current folder already looked at for a notice (absolute paths).
std::set<std::string>& checked() {
    static std::set<std::string> files;
    return files;
}

// The folder searched first: the front end's choice, else QUORVEL_KEST_DATA; empty when
// neither is given.
fs::path chosenfolder() {
    {
        std::lock_guard<std::mutex> lock(statemutex());
        if (!optionfolder().empty()) return optionfolder();
    }
    const char* dir = std::getenv("QUORVEL_KEST_DATA");
    return dir != nullptr && *dir != '\0' ? fs::path(dir) : fs::path();
}

// Tells the notice handler that the file `name` of the current working directory is
// used instead of the bundled file of the same name; each file is looked at once.
void announcecurrentfolder(const fs::path& name) {
    std::error_code ec;
    const fs::path taken = fs::absolute(name, ec);
    if (ec) return;
    {
        std::lock_guard<std::mutex> lock(statemutex());
        if (!noticehandler() || !checked().insert(taken.string()).second) return;
    }
    for (const fs::path& folder : bundleddatafolders()) {
        const fs::path bundled = folder / name;
        if (!fs::is_regular_file(bundled, ec)) continue;
        // The current folder may be the bundled folder itself.
        if (fs::equivalent(taken, bundled, ec)) return;
        std::lock_guard<std::mutex> lock(statemutex());
        if (noticehandler()) {
            noticehandler()("Data file \"" + name.string() + "\" taken from the current folder (" +
                            taken.string() + "), not the bundled " + bundled.string());
        }
        return;
    }
}

}  // namespace

std::vector<fs::path> bundleddatafolders() {
    std::vector<fs::path> folders;
    const fs::path compiled = fs::path(QK_INSTALLED_DATADIR).lexically_normal();
    if (!binaryfolder().empty()) {
        folders.push_back(binaryfolder() / "data");
        folders.push_back((binaryfolder() / QK_DATADIR_FROM_BINDIR).lexically_normal());
    }
    if (folders.empty() || folders.back() != compiled) folders.push_back(compiled);
    return folders;
}

std::vector<fs::path> datafolders() {
    std::vector<fs::path> folders;
    if (const fs::path chosen = chosenfolder(); !chosen.empty()) folders.push_back(chosen);
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    folders.push_back(ec ? fs::path(".") : cwd);
    for (fs::path& folder : bundleddatafolders()) folders.push_back(std::move(folder));
    return folders;
}

void setdatafolderoption(const fs::path& folder) {
    std::error_code ec;
    fs::path chosen = folder.empty() ? fs::path() : fs::absolute(folder, ec);
    if (ec) chosen = folder;
    std::lock_guard<std::mutex> lock(statemutex());
    optionfolder() = chosen.lexically_normal();
}

std::string datafolderproblem(const fs::path& folder) {
    const std::string named = "the folder \"" + folder.string() + "\"";
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        return named + " cannot be read (" + ec.message() + ")";
    }
    if (!fs::exists(status)) return named + " does not exist";
    if (!fs::is_directory(status)) return "\"" + folder.string() + "\" is not a folder";
    fs::directory_iterator it(folder, ec);
    if (ec) return named + " cannot be read (" + ec.message() + ")";
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path ext = it->path().extension();
        if ((ext == ".cal" || ext == ".csv") && it->is_regular_file(ec)) return "";
    }
    if (ec) return named + " cannot be read (" + ec.message() + ")";
    return named + " holds no tables (no .cal or .csv file)";
}

void setdatafilenotices(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(statemutex());
    noticehandler() = std::move(handler);
    checked().clear();
}

datafilelookup locatedatafile(const std::string& name) {
    datafilelookup result;
    result.path = name;
    const fs::path given(name);
    std::error_code ec;
    if (given.has_parent_path() || given.is_absolute()) {
        result.searched.push_back(given.parent_path());
        result.found = fs::is_regular_file(given, ec);
        return result;
    }
    const fs::path chosen = chosenfolder();
    if (!chosen.empty() && fs::is_regular_file(chosen / given, ec)) {
        result.path = chosen / given;
        result.found = true;
        result.searched.push_back(chosen);
        return result;
    }
    // The current folder is tried by the bare name, so that a later change of the
    // working directory is seen.
    if (fs::is_regular_file(given, ec)) {
        result.found = true;
        result.searched.push_back(fs::current_path(ec));
        announcecurrentfolder(given);
        return result;
    }
    result.searched = datafolders();
    for (std::size_t i = chosen.empty() ? 1 : 2; i < result.searched.size(); ++i) {
        fs::path candidate = result.searched[i] / given;
        if (fs::is_regular_file(candidate, ec)) {
            result.path = candidate;
            result.found = true;
            return result;
        }
    }
    return result;
}

std::string missingfilemessage(const std::string& what, const datafilelookup& lookup) {
    std::string text = what + " \"" + lookup.path.filename().string() + "\" not found (searched: ";
    for (std::size_t i = 0; i < lookup.searched.size(); ++i) {
        if (i) text += ", ";
        text += lookup.searched[i].string();
    }
    return text + ")";
}

}  // namespace quorvel

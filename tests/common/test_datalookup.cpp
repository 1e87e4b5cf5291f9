// The look-up of data files: the order of the folders, the installed folder found from
// the binary, the check of a chosen data folder and the notice of a table taken from the
// current folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/datalookup.h"
#include "testutil.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// The folder of this test program (the built binaries' folder, with data/ beside it).
fs::path testbinaryfolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Restores the current folder, QUORVEL_KEST_DATA, the chosen data folder and the notice
// handler after each test.
class DataLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        oldcwd_ = fs::current_path();
        if (const char* env = std::getenv("QUORVEL_KEST_DATA")) oldenv_ = env;
        ::unsetenv("QUORVEL_KEST_DATA");
    }
    void TearDown() override {
        fs::current_path(oldcwd_);
        if (oldenv_) {
            ::setenv("QUORVEL_KEST_DATA", oldenv_->c_str(), 1);
        } else {
            ::unsetenv("QUORVEL_KEST_DATA");
        }
        setdatafolderoption({});
        setdatafilenotices({});
    }

    testutil::scratchdir option_, environment_, current_;

  private:
    fs::path oldcwd_;
    std::optional<std::string> oldenv_;
};

}  // namespace

// Which folder serves a bundled table's name when the chosen folder (--data-dir), the
// environment variable's folder and the current folder each may hold a copy.
TEST_F(DataLookup, FolderOrderOptionEnvironmentCurrentBundled) {
    const std::string name = "olsen1984.cal";
    struct {
        bool option, optionholds, environment, environmentholds, currentholds;
        const char* expected;  // option, environment, current, bundled
    } cases[] = {
        {true, true, true, true, true, "option"},
        {false, false, true, true, true, "environment"},
        // The option replaces the environment variable; a table it lacks comes from the
        // next folders in order.
        {true, false, true, true, true, "current"},
        {true, false, true, true, false, "bundled"},
        {false, false, true, false, true, "current"},
        {false, false, false, false, true, "current"},
        {false, false, false, false, false, "bundled"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string("expected ") + c.expected;
        fs::remove(option_.path() / name);
        fs::remove(environment_.path() / name);
        fs::remove(current_.path() / name);
        if (c.optionholds) option_.write(name, "0,1\n");
        if (c.environmentholds) environment_.write(name, "0,2\n");
        if (c.currentholds) current_.write(name, "0,3\n");
        setdatafolderoption(c.option ? option_.path() : fs::path());
        if (c.environment) {
            ::setenv("QUORVEL_KEST_DATA", environment_.path().c_str(), 1);
        } else {
            ::unsetenv("QUORVEL_KEST_DATA");
        }
        fs::current_path(current_.path());

        const datafilelookup found = locatedatafile(name);
        ASSERT_TRUE(found.found) << label;
        const fs::path expected =
            std::string(c.expected) == "option"        ? option_.path() / name
            : std::string(c.expected) == "environment" ? environment_.path() / name
            : std::string(c.expected) == "current"     ? current_.path() / name
                                                       : testbinaryfolder() / "data" / name;
        EXPECT_TRUE(fs::equivalent(found.path, expected)) << label << ": " << found.path;
    }
}

TEST_F(DataLookup, FoldersEndWithTheInstalledFolderFoundFromTheBinary) {
    setdatafolderoption(option_.path());
    fs::current_path(current_.path());
    const std::vector<fs::path> folders = datafolders();
    ASSERT_GE(folders.size(), 4u);
    EXPECT_EQ(folders[0], option_.path());
    EXPECT_TRUE(fs::equivalent(folders[1], current_.path()));
    EXPECT_EQ(folders[2], testbinaryfolder() / "data");
    // <prefix>/bin/../share/quorvel-kest, wherever the program was put.
    EXPECT_EQ(folders[3], testbinaryfolder().parent_path() / "share" / "quorvel-kest");
    EXPECT_EQ(std::vector<fs::path>(folders.begin() + 2, folders.end()), bundleddatafolders());

    // A missing table names every folder searched, the chosen one first.
    const datafilelookup missing = locatedatafile("no-such-table.cal");
    EXPECT_FALSE(missing.found);
    const std::string message = missingfilemessage("Calibration table", missing);
    EXPECT_EQ(message.rfind("Calibration table \"no-such-table.cal\" not found (searched: " +
                                option_.path().string() + ", " + current_.path().string(),
                            0),
              0u)
        << message;
    EXPECT_NE(message.find((testbinaryfolder().parent_path() / "share/quorvel-kest").string()),
              std::string::npos)
        << message;
}

TEST_F(DataLookup, ChosenFolderMustExistAndHoldTables) {
    const fs::path dir = option_.path();
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "notes");
    option_.write("notes/readme.txt", "no tables here\n");
    fs::create_directory(dir / "grids");
    option_.write("grids/uvby_clem2004_hi.csv", "a,b\n");
    fs::create_directory(dir / "cal");
    option_.write("cal/olsen1984.cal", "0,1\n");
    const std::string file = option_.write("plain.cal", "0,1\n");
    struct {
        fs::path folder;
        const char* problem;  // "" when the folder serves
    } cases[] = {
        {dir / "missing", " does not exist"},
        {file, " is not a folder"},
        {dir / "empty", " holds no tables (no .cal or .csv file)"},
        {dir / "notes", " holds no tables (no .cal or .csv file)"},
        {dir / "grids", ""},
        {dir / "cal", ""},
    };
    for (const auto& c : cases) {
        const std::string problem = datafolderproblem(c.folder);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.folder;
        } else {
            EXPECT_NE(problem.find(c.folder.string()), std::string::npos) << problem;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

TEST_F(DataLookup, TableFromTheCurrentFolderIsAnnouncedOnce) {
    std::vector<std::string> notices;
    setdatafilenotices([&notices](const std::string& line) { notices.push_back(line); });
    current_.write("olsen1984.cal", "0,3\n");
    current_.write("private-table.cal", "0,3\n");
    fs::current_path(current_.path());

    ASSERT_TRUE(locatedatafile("olsen1984.cal").found);
    ASSERT_TRUE(locatedatafile("olsen1984.cal").found);
    // A table without a bundled copy, and one found in the chosen folder, are no news.
    ASSERT_TRUE(locatedatafile("private-table.cal").found);
    setdatafolderoption(testbinaryfolder() / "data");
    ASSERT_TRUE(locatedatafile("crawford1978.cal").found);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Data file \"olsen1984.cal\" taken from the current folder (" +
                              (current_.path() / "olsen1984.cal").string() + "), not the bundled " +
                              (testbinaryfolder() / "data" / "olsen1984.cal").string());

    // Running in the bundled folder itself takes the bundled file: no notice.
    setdatafolderoption({});
    fs::current_path(testbinaryfolder() / "data");
    ASSERT_TRUE(locatedatafile("crawford1978.cal").found);
    EXPECT_EQ(notices.size(), 1u);
}

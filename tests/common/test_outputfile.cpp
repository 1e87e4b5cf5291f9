// Outputs written whole or not at all: the temporary file beside the output, its lock,
// its rename, and what a failed or abandoned output leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/outputfile.h"
#include "common/runengine.h"
#include "testutil.h"

using namespace quorvel;

namespace {

bool writetext(const outputfile& out, const std::string& text) {
    return ::write(out.fd(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

mode_t modeof(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(OutputFile, ReplacesOnlyWhenCommitted) {
    testutil::scratchdir dir;
    const std::string out = dir.write("out.csv", "old result\n");
    ::chmod(out.c_str(), 0640);
    std::string error;
    {
        outputfile f;
        ASSERT_EQ(f.open(out, {}, error), outputopened::ok) << error;
        EXPECT_FALSE(f.streamed());
        EXPECT_TRUE(f.seekable());
        ASSERT_TRUE(writetext(f, "half a res"));
        // While it is written the earlier file is untouched and the temporary file says
        // what it is.
        EXPECT_EQ(testutil::readfile(out), "old result\n");
        EXPECT_TRUE(std::filesystem::exists(out + unfinishedsuffix));
    }  // abandoned
    EXPECT_EQ(testutil::readfile(out), "old result\n");
    EXPECT_FALSE(std::filesystem::exists(out + unfinishedsuffix));

    outputfile f;
    ASSERT_EQ(f.open(out, {}, error), outputopened::ok) << error;
    ASSERT_TRUE(writetext(f, "new result\n"));
    ASSERT_TRUE(f.commit(error)) << error;
    EXPECT_EQ(testutil::readfile(out), "new result\n");
    EXPECT_EQ(modeof(out), 0640u);  // the permissions of the file replaced
    EXPECT_FALSE(std::filesystem::exists(out + unfinishedsuffix));
}

TEST(OutputFile, OneWriterAtATimeAndStaleTemporariesRemoved) {
    testutil::scratchdir dir;
    const std::string out = (dir.path() / "r.fits").string();
    std::string error;
    outputfile first;
    ASSERT_EQ(first.open(out, {}, error), outputopened::ok) << error;
    outputfile second;
    EXPECT_EQ(second.open(out, {}, error), outputopened::busy);
    EXPECT_EQ(error, "Another run is writing \"" + out + "\": nothing was written");
    ASSERT_TRUE(writetext(first, "first"));
    ASSERT_TRUE(first.commit(error)) << error;
    EXPECT_EQ(testutil::readfile(out), "first");

    // A temporary file left by a killed run (nobody holds its lock) is made anew.
    dir.write("r.fits.unfinished", "cut short by SIGKILL");
    ::chmod((out + unfinishedsuffix).c_str(), 0600);
    outputfile third;
    ASSERT_EQ(third.open(out, {}, error), outputopened::ok) << error;
    ASSERT_TRUE(writetext(third, "third"));
    ASSERT_TRUE(third.commit(error)) << error;
    EXPECT_EQ(testutil::readfile(out), "third");
}

TEST(OutputFile, TheInputIsNeverTheOutput) {
    testutil::scratchdir dir;
    const std::string in = dir.write("stars.csv", "stars\n");
    const std::string hard = (dir.path() / "hard.csv").string();
    const std::string soft = (dir.path() / "soft.csv").string();
    ASSERT_EQ(::link(in.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink(in.c_str(), soft.c_str()), 0);
    // An input named like the temporary file of the output.
    const std::string intemp = dir.write("out.csv.unfinished", "stars too\n");
    const int fd = ::open(in.c_str(), O_RDONLY);
    const fileid input = fileidof(fd);
    const int tempfd = ::open(intemp.c_str(), O_RDONLY);
    const fileid tempinput = fileidof(tempfd);
    struct {
        std::string output;
        fileid input;
    } cases[] = {
        {in, input},   {(dir.path() / "." / "stars.csv").string(), input}, {hard, input},
        {soft, input}, {(dir.path() / "out.csv").string(), tempinput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        outputfile f;
        std::string error;
        EXPECT_EQ(f.open(c.output, c.input, error), outputopened::sameasinput);
    }
    ::close(fd);
    ::close(tempfd);
    EXPECT_EQ(testutil::readfile(in), "stars\n");
    EXPECT_EQ(testutil::readfile(intemp), "stars too\n");
}

TEST(OutputFile, LinksFoldersAndStreams) {
    testutil::scratchdir dir;
    std::string error;
    // A symbolic link keeps pointing to the file, which gets the result.
    const std::string real = dir.write("real.csv", "old");
    const std::string link = (dir.path() / "link.csv").string();
    ASSERT_EQ(::symlink("real.csv", link.c_str()), 0);
    {
        outputfile f;
        ASSERT_EQ(f.open(link, {}, error), outputopened::ok) << error;
        ASSERT_TRUE(writetext(f, "new"));
        ASSERT_TRUE(f.commit(error)) << error;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testutil::readfile(real), "new");
    // A folder cannot be an output.
    {
        outputfile f;
        EXPECT_EQ(f.open(dir.path().string(), {}, error), outputopened::failed);
        EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    }
    // A name is a name: brackets, blanks and CFITSIO's prefixes are part of it.
    for (const char* name : {" lead.fits", "cat.fits[1]", "mem:x.fits", "out(!x).fits", "a+1"}) {
        SCOPED_TRACE(name);
        outputfile f;
        const std::string path = (dir.path() / name).string();
        ASSERT_EQ(f.open(path, {}, error), outputopened::ok) << error;
        ASSERT_TRUE(writetext(f, name));
        ASSERT_TRUE(f.commit(error)) << error;
        EXPECT_EQ(testutil::readfile(path), name);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "lead.fits"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
    // /dev/null is streamed: nothing is made beside it.
    outputfile null;
    ASSERT_EQ(null.open("/dev/null", {}, error), outputopened::ok) << error;
    EXPECT_TRUE(null.streamed());
    EXPECT_FALSE(null.seekable());
    EXPECT_TRUE(null.commit(error));
}

namespace {

// A run system that fails (throws) at a given star and otherwise writes the line back.
class failingsystem : public runsystem {
  public:
    explicit failingsystem(std::string failat) : failat_(std::move(failat)) {}
    std::string header() const override { return "Name"; }
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags&) const override {
        if (info.fields[1] == failat_) throw std::runtime_error("cannot reduce " + failat_);
        line = info.fields[1];
        return recordoutcome::line;
    }

  private:
    std::string failat_;
};

}  // namespace

TEST(OutputFile, AFailedRunLeavesTheEarlierResult) {
    testutil::scratchdir dir;
    const std::string in = dir.write("in.csv", "Name\na\nb\nc\n");
    const std::string out = dir.write("out.csv", "earlier result\r\n");
    runfiles files;
    files.inputfile = in;
    files.outputfile = out;
    testutil::runlog log;
    const runsummary failed = runfile(files, failingsystem("c"), log.progress());
    EXPECT_EQ(failed.result.status, filerunstatus::failed);
    EXPECT_EQ(testutil::readfile(out), "earlier result\r\n");
    EXPECT_FALSE(std::filesystem::exists(out + unfinishedsuffix));

    const runsummary done = runfile(files, failingsystem("none"), log.progress());
    EXPECT_EQ(done.result.status, filerunstatus::done);
    EXPECT_EQ(testutil::readfile(out), "Name\r\na\r\nb\r\nc\r\n");
}

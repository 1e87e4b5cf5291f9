// The first bytes of an input: the mark they show, looked at in a file and in a pipe
// without taking them, gzip streams uncompressed into a temporary file, and files opened by
// their names as given and again by their descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "fitsfixture.h"
#include "tables/tableinput.h"
#include "testutil.h"

using namespace quorvel;

namespace {

std::string readall(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r <= 0) break;
        out.append(buffer, static_cast<std::size_t>(r));
    }
    return out;
}

}  // namespace

TEST(InputMarks, TellEachFormatAndWaitOnlyWhenTheyMust) {
    const struct {
        std::string head;
        bool whole;
        inputmark mark;
    } cases[] = {
        {"SIMPLE  =                    T", true, inputmark::fits},
        {"SIMP", false, inputmark::undecided},
        {"SIMP", true, inputmark::text},
        {"\x1f\x8b\x08", true, inputmark::gzip},
        {"\x1f", false, inputmark::undecided},
        {"BZh91AY&SY", true, inputmark::compressed},
        {"\xfd"
         "7zXZ\0",
         true, inputmark::compressed},
        {"<?xml version=\"1.0\"?>", true, inputmark::votable},
        {"\xEF\xBB\xBF\n  <VOTABLE version=\"1.4\">", true, inputmark::votable},
        {"  \n", false, inputmark::undecided},
        {"# %ECSV 1.0\n# ---\n", true, inputmark::ecsv},
        {"# %EC", false, inputmark::undecided},
        {"# a comment\nName\tV\tb-y\n", true, inputmark::tsv},
        {"# a comment\nName\tV\tb-y", false, inputmark::undecided},
        {"# a comment\nName\tV\tb-y", true, inputmark::tsv},
        {"Name,V\tx,b-y\n", true, inputmark::text},
        {"Name,V,b-y", false, inputmark::undecided},
        {"Name,V,b-y\nVega,0.03", false, inputmark::text},
        {"", true, inputmark::text},
        {"", false, inputmark::undecided},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inputmarkof(c.head, c.whole), c.mark) << c.head << " whole " << c.whole;
    }
}

TEST(InputPeeks, PipeKeepsEveryByteAndSlowWritersAreWaitedFor) {
    // The bytes looked at in a pipe are still read from it afterwards, all of them; a
    // writer that gives its first line in pieces is waited for until the line ends.
    const std::string text = "Name,V,b-y,m1,c1\nVega,0.03,0.004,0.157,1.089\n";
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    std::thread writer([&] {
        for (std::size_t k = 0; k < text.size(); k += 5) {
            (void)!::write(p[1], text.data() + k, std::min<std::size_t>(5, text.size() - k));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        ::close(p[1]);
    });
    std::string head, error;
    bool whole = true;
    ASSERT_TRUE(peekinput(p[0], 1 << 16, head, whole, error)) << error;
    EXPECT_NE(head.find('\n'), std::string::npos) << head;
    EXPECT_EQ(text.compare(0, head.size(), head), 0);
    EXPECT_EQ(inputmarkof(head, whole), inputmark::text);
    EXPECT_EQ(readall(p[0]), text);
    writer.join();
    ::close(p[0]);

    // A closed pipe: what it holds is all of it; an empty one is whole and empty.
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "SIMPLE", 6), 6);
    ::close(p[1]);
    ASSERT_TRUE(peekinput(p[0], 1 << 16, head, whole, error));
    EXPECT_EQ(head, "SIMPLE");
    EXPECT_TRUE(whole);
    EXPECT_EQ(readall(p[0]), "SIMPLE");
    ::close(p[0]);
}

TEST(InputPeeks, FileFromItsPosition) {
    testutil::scratchdir dir;
    const auto path = dir.write("t.txt", "skip# %ECSV 1.0\n");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    std::string head, error;
    bool whole = false;
    ASSERT_TRUE(peekinput(fd, 1 << 16, head, whole, error));
    EXPECT_EQ(head, "# %ECSV 1.0\n");
    EXPECT_TRUE(whole);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4);
    ::close(fd);
}

TEST(Gunzip, WholeStreamsMembersAndDamage) {
    // Several members are one stream; a stream cut short or with a wrong check is an
    // error naming the input.
    std::string big;
    for (int k = 0; k < 20000; ++k) big += "HD " + std::to_string(k) + "\t5.5\t0.25\n";
    const std::string packed = testutil::gzipstored(big);
    const std::string members =
        testutil::gzipstored(big.substr(0, 70000)) + testutil::gzipstored(big.substr(70000));
    std::string damaged = packed;
    damaged[damaged.size() - 6] ^= 0x55;
    testutil::scratchdir dir;
    const struct {
        std::string bytes;
        const char* says;  // nullptr: uncompresses to big
    } cases[] = {{packed, nullptr},
                 {members, nullptr},
                 {packed.substr(0, packed.size() / 2), "is cut short"},
                 {damaged, "is damaged"}};
    for (const auto& c : cases) {
        const auto path = dir.write("in.gz", c.bytes);
        EXPECT_EQ(gunzippedhead(c.bytes, 10), big.substr(0, 10));
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string error;
        const int out = gunziptotemporary(fd, "in.gz", error);
        ::close(fd);
        if (!c.says) {
            ASSERT_GE(out, 0) << error;
            EXPECT_EQ(readall(out), big);
            ::close(out);
        } else {
            EXPECT_LT(out, 0);
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_NE(error.find("\"in.gz\""), std::string::npos) << error;
        }
    }
}

TEST(InputFiles, NamesTakenAsGivenBytesAtOffsetsAndTheDescriptorsPath) {
    // A name with what CFITSIO would read as a filter opens that file; the descriptor's path
    // opens the same file after it has been renamed; a missing name is -1 with errno.
    testutil::scratchdir dir;
    const auto path = dir.write("stars.fits[1]", "SIMPLE  = T");
    const int fd = opennamed(path);
    ASSERT_GE(fd, 0);
    char bytes[16] = {};
    EXPECT_EQ(readat(fd, bytes, sizeof bytes, 8), 3u);
    EXPECT_EQ(std::string(bytes, 3), "= T");
    EXPECT_EQ(readat(fd, bytes, sizeof bytes, 100), 0u);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    ASSERT_EQ(::rename(path.c_str(), (path + ".moved").c_str()), 0);
    const std::string again = descriptorpath(fd);
    ASSERT_FALSE(again.empty());
    const int second = opennamed(again);
    ASSERT_GE(second, 0);
    EXPECT_EQ(readall(second), "SIMPLE  = T");
    ::close(second);
    ::close(fd);
    errno = 0;
    EXPECT_EQ(opennamed(path), -1);
    EXPECT_EQ(errno, ENOENT);
}

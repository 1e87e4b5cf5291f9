// The block run of the Dask entry: a part of a star file reduced into one result table,
// the same bytes for any number of threads, the run stopped by its check.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "stromgren/blockrun.h"
#include "tables/csvtable.h"
#include "testutil.h"

using namespace quorvel;

namespace {

// A star file of n F-type stars (V, b-y, m1, c1, Hbeta, spectral type), their indices
// varied a little; star 7's type is not UTF-8.
std::string starfile(int n) {
    std::string text = "Name,V,b-y,m1,c1,Hbeta,SpT\n";
    for (int i = 0; i < n; ++i) {
        const int k = i % 40;
        text += "s" + std::to_string(i) + "," + std::to_string(7.0 + 0.01 * k) + "," +
                std::to_string(0.28 + 0.002 * k) + ",0.16," + std::to_string(0.40 + 0.003 * k) +
                ",2.65," + (i == 7 ? "F5\xFF" : "F5V") + "\n";
    }
    return text;
}

stromgrenblockrun jobof(const std::string& path, std::uint64_t size, const std::string& out) {
    stromgrenblockrun job;
    job.path = path;
    job.start = 0;
    job.end = size;
    job.columns = 7;
    job.where = path;
    job.quantities = {{"V", 1}, {"by", 2}, {"m1", 3}, {"c1", 4}, {"hbeta", 5}, {"sptype", 6}};
    job.names = {"Name", "V", "b-y", "m1", "c1", "Hbeta", "SpT"};
    for (const auto& n : stromgrenresultnames({groupuvbybeta})) job.names.push_back(n);
    for (const char* n : {"region", "region_name", "sptype", "warnings", "warning_text"}) {
        job.names.emplace_back(n);
    }
    job.outpath = out;
    return job;
}

}  // namespace

TEST(BlockRun, SameBytesForAnyThreadCount) {
    testutil::scratchdir dir;
    const int n = 12000;  // more than two pieces of 4096 for each thread count
    const std::string text = starfile(n);
    const std::string input = dir.write("stars.csv", text);
    filerunsettings run;
    run.groups[groupuvbybeta] = true;
    std::string first;
    for (unsigned threads : {1u, 2u, 5u}) {
        const std::string out = (dir.path() / ("out" + std::to_string(threads) + ".csv")).string();
        stromgrenblockrun job = jobof(input, text.size(), out);
        job.threads = threads;
        int checks = 0, decoded = 0;
        job.check = [&checks] { ++checks; };
        job.decodetext = [&decoded](std::string_view) {
            ++decoded;
            return std::string("F5\xEF\xBF\xBD");
        };
        EXPECT_EQ(reducestromgrenblock(job, run), static_cast<std::size_t>(n));
        EXPECT_GT(checks, 0);
        EXPECT_EQ(decoded, 1);
        const std::string result = testutil::readfile(out);
        EXPECT_EQ(result.rfind("Name,V,b-y,m1,c1,Hbeta,SpT,hbeta,by0,", 0), 0u);
        std::size_t lines = 0;
        for (char c : result) lines += c == '\n';
        EXPECT_EQ(lines, static_cast<std::size_t>(n) + 1);
        EXPECT_NE(result.find("\ns7,7.07,"), std::string::npos);
        EXPECT_NE(result.find("F5\xEF\xBF\xBD"), std::string::npos);
        if (threads == 1) {
            first = result;
        } else {
            EXPECT_EQ(result, first) << threads << " threads";
        }
    }
}

// A check that throws ends the run with its exception, and the earlier result file stays.
TEST(BlockRun, StoppedByItsCheck) {
    testutil::scratchdir dir;
    const std::string text = starfile(20000);
    const std::string input = dir.write("stars.csv", text);
    const std::string out = dir.write("out.csv", "earlier\n");
    filerunsettings run;
    run.groups[groupuvbybeta] = true;
    for (unsigned threads : {1u, 3u}) {
        stromgrenblockrun job = jobof(input, text.size(), out);
        job.threads = threads;
        int checks = 0;
        job.check = [&checks] {
            if (++checks == 2) throw std::runtime_error("interrupted");
        };
        EXPECT_THROW(reducestromgrenblock(job, run), std::runtime_error);
        EXPECT_EQ(testutil::readfile(out), "earlier\n");
    }
    // The input named as the output is refused before anything is read.
    stromgrenblockrun job = jobof(input, text.size(), input);
    EXPECT_THROW(reducestromgrenblock(job, run), csvsameinputerror);
}

// The run engine's two drives: the file drive (runfile) over a small test system, and the
// in-memory drive (runindexed) by which the array front ends reduce records by index.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/runengine.h"
#include "testutil.h"

using namespace quorvel;

namespace {

// A system that writes the name and the square of field 2 of every star; the work a
// record costs varies with its value, so that the workers finish their blocks out of
// order. stopat: the record named so stops the run with the system's stop outcome.
// request: set when the record named requestat is reduced (a stop request).
class squaresystem : public runsystem {
  public:
    std::string header() const override { return "Name,Square,"; }
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags& flags) const override {
        if (!stopat.empty() && info.fields[1] == stopat) return recordoutcome::stop;
        if (request && info.fields[1] == requestat) request->store(true);
        const long long x = std::atoll(info.fields[2].c_str());
        volatile long long spin = 0;
        for (long long k = 0; k < (x % 7) * 2000; ++k) spin = spin + k;
        line = info.fields[1] + "," + std::to_string(x * x) + ",";
        flags.warning = x % 10 == 0;
        return recordoutcome::line;
    }
    std::string stopmessage() const override { return "no square!"; }

    std::string stopat;
    std::string requestat;
    std::atomic<bool>* request = nullptr;
};

// A star file of n stars "s1" .. "sn" with values 1 .. n, a comment line and a blank line
// after every hundredth star.
std::string starfile(int n) {
    std::string text = "Name,X\n";
    for (int i = 1; i <= n; ++i) {
        text += "s" + std::to_string(i) + "," + std::to_string(i) + "\n";
        if (i % 100 == 0) text += "# after " + std::to_string(i) + "\n\n";
    }
    return text;
}

// The star lines of a result file ("s..." lines) in order, checked to be s1, s2, ...
// with their squares. Returned: how many there are.
int checkstarlines(const std::string& result) {
    int expected = 1;
    std::size_t p = 0;
    while (p < result.size()) {
        const std::size_t e = result.find("\r\n", p);
        if (e == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF at byte " << p;
            break;
        }
        const std::string line = result.substr(p, e - p);
        p = e + 2;
        if (line.rfind("s", 0) != 0) continue;
        const long long x = expected;
        EXPECT_EQ(line, "s" + std::to_string(x) + "," + std::to_string(x * x) + ",");
        ++expected;
    }
    return expected - 1;
}

}  // namespace

// The result bytes, the summary and the progress are those of one thread for any number
// of threads, the stars in input order.
TEST(RunEngine, FileDriveGivesTheSameBytesForAnyThreadCount) {
    testutil::scratchdir dir;
    const int n = 5000;
    const auto input = dir.write("stars.csv", starfile(n));
    const squaresystem system;
    std::string first;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        runfiles files;
        files.inputfile = input;
        files.outputfile = (dir.path() / ("out" + std::to_string(threads) + ".csv")).string();
        files.threads = threads;
        testutil::runlog log;
        const runsummary s = runfile(files, system, log.progress());
        EXPECT_EQ(s.result.status, filerunstatus::done) << s.result.error;
        EXPECT_EQ(s.stars, n);
        EXPECT_EQ(s.withwarnings, n / 10);
        EXPECT_EQ(s.laststar.fields[1], "s5000");
        // Every data line but the comment and blank line after the last star (which move
        // the bar at a next star only).
        EXPECT_EQ(log.maximum, n + 2 * (n / 100));
        EXPECT_EQ(log.position, log.maximum - 2) << threads;
        const std::string result = testutil::readfile(files.outputfile);
        EXPECT_EQ(result.rfind("Name,Square,\r\n", 0), 0u);
        EXPECT_EQ(checkstarlines(result), n) << threads;
        if (threads == 1) {
            first = result;
        } else {
            EXPECT_EQ(result, first) << threads << " threads";
        }
    }
}

// A stop request ends the run with the lines reduced so far written, in order and whole;
// a star that stops the run (the system's stop outcome) ends it with the system's
// message, the lines before it kept.
TEST(RunEngine, FileDriveStops) {
    testutil::scratchdir dir;
    const auto input = dir.write("stars.csv", starfile(200000));
    for (unsigned threads : {1u, 4u}) {
        std::atomic<bool> request{false};
        squaresystem system;
        system.request = &request;
        system.requestat = "s1000";
        runfiles files;
        files.inputfile = input;
        files.outputfile = (dir.path() / "stopped.csv").string();
        files.threads = threads;
        files.stoprequest = &request;
        testutil::runlog log;
        const runsummary s = runfile(files, system, log.progress());
        EXPECT_EQ(s.result.status, filerunstatus::interrupted) << threads;
        const int written = checkstarlines(testutil::readfile(files.outputfile));
        EXPECT_GE(written, 1000) << threads;
        EXPECT_LT(written, 200000) << threads;
        EXPECT_EQ(s.stars, written);
    }
    squaresystem stopping;
    stopping.stopat = "s2500";
    runfiles files;
    files.inputfile = input;
    files.outputfile = (dir.path() / "nosquare.csv").string();
    files.threads = 3;
    testutil::runlog log;
    const runsummary s = runfile(files, stopping, log.progress());
    EXPECT_EQ(s.result.status, filerunstatus::nocalibration);
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), "no square!"),
              log.messages.end());
    EXPECT_EQ(checkstarlines(testutil::readfile(files.outputfile)), 2499);
}

// A star file the caller has opened (the uncompressed copy of a compressed file) is read
// as the file of that name is, from the descriptor's position, and left open; the output
// is never the file it was made from (inputid), and the messages name inputfile.
TEST(RunEngine, FileDriveReadsAnInputOpenedForIt) {
    testutil::scratchdir dir;
    const squaresystem system;
    const std::string text = starfile(3000);
    const auto named = dir.write("stars.csv", text);
    const auto source = dir.write("stars.csv.gz", "stands for the compressed file");
    runfiles byname;
    byname.inputfile = named;
    byname.outputfile = (dir.path() / "byname.csv").string();
    testutil::runlog namedlog;
    ASSERT_EQ(runfile(byname, system, namedlog.progress()).result.status, filerunstatus::done);
    for (unsigned threads : {1u, 4u}) {
        const int fd = ::open(dir.write("copy.csv", "#skipped\n" + text).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, 9, SEEK_SET), 9);
        runfiles files;
        files.inputfile = source;
        files.inputfd = fd;
        files.inputid = fileidofpath(source);
        files.outputfile = (dir.path() / "open.csv").string();
        files.threads = threads;
        testutil::runlog log;
        const runsummary s = runfile(files, system, log.progress());
        EXPECT_EQ(s.result.status, filerunstatus::done) << s.result.error;
        EXPECT_EQ(testutil::readfile(files.outputfile), testutil::readfile(byname.outputfile));
        EXPECT_EQ(log.maximum, namedlog.maximum);
        EXPECT_EQ(log.messages, namedlog.messages);
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor is left open";
        // The output named as the file the input was made from is refused, untouched.
        ASSERT_EQ(::lseek(fd, 9, SEEK_SET), 9);
        files.outputfile = source;
        testutil::runlog refused;
        const runsummary same = runfile(files, system, refused.progress());
        EXPECT_EQ(same.result.status, filerunstatus::sameasinput);
        EXPECT_NE(same.result.error.find("is the input file \"" + source + "\""), std::string::npos)
            << same.result.error;
        EXPECT_EQ(testutil::readfile(source), "stands for the compressed file");
        ::close(fd);
    }
}

// A worker whose preparation fails for want of memory ends the run with a message naming
// the input (the file left as it was), never the program.
TEST(RunEngine, FileDriveReportsAWorkerThatCannotBePrepared) {
    class unpreparable : public squaresystem {
      public:
        std::shared_ptr<void> startworker() const override { throw std::bad_alloc(); }
    };
    testutil::scratchdir dir;
    const auto input = dir.write("stars.csv", starfile(50000));
    const auto output = dir.write("out.csv", "earlier\n");
    const unpreparable system;
    runfiles files;
    files.inputfile = input;
    files.outputfile = output;
    files.threads = 3;
    testutil::runlog log;
    const runsummary s = runfile(files, system, log.progress());
    EXPECT_EQ(s.result.status, filerunstatus::failed);
    EXPECT_NE(s.result.error.find("Not enough memory"), std::string::npos) << s.result.error;
    EXPECT_EQ(testutil::readfile(output), "earlier\n");
}

// Every record is reduced once, into its own place, whatever the threads and pieces; the
// outcome says who did each piece.
TEST(RunEngine, IndexedDriveReducesEveryRecordOnce) {
    struct {
        std::size_t records;
        unsigned threads;
        std::size_t piece;
    } const cases[] = {{0, 4, 0},     {1, 4, 0},     {100, 1, 0},   {100000, 3, 0},
                       {10007, 8, 1}, {5000, 2, 64}, {300000, 0, 0}};
    for (const auto& c : cases) {
        std::vector<std::atomic<int>> seen(c.records);
        std::vector<long long> squares(c.records, -1);
        indexedrun run;
        run.records = c.records;
        run.threads = c.threads;
        run.piece = c.piece;
        const unsigned t = workerthreads(c.threads);
        std::atomic<bool> badworker{false};
        const indexedoutcome o =
            runindexed(run, [&](unsigned worker, std::size_t begin, std::size_t end) {
                if (worker >= t) badworker = true;
                for (std::size_t i = begin; i < end; ++i) {
                    seen[i].fetch_add(1);
                    squares[i] = static_cast<long long>(i * i);
                }
            });
        const std::string what =
            std::to_string(c.records) + " records, " + std::to_string(c.threads) + " threads";
        EXPECT_FALSE(badworker) << what;
        EXPECT_FALSE(o.stopped);
        if (c.piece > 0) {
            EXPECT_EQ(o.piece, c.piece) << what;
        } else {
            EXPECT_GE(o.piece, 64u) << what;
            EXPECT_LE(o.piece, 4096u) << what;
        }
        EXPECT_EQ(o.worker.size(), (c.records + o.piece - 1) / o.piece) << what;
        for (std::size_t i = 0; i < c.records; ++i) {
            ASSERT_EQ(seen[i].load(), 1) << what << ", record " << i;
            ASSERT_EQ(squares[i], static_cast<long long>(i * i)) << what;
        }
    }
}

// The poll runs on the calling thread (worker 0) between its pieces: true stops the run
// (no piece begun after it), and its exception comes out of the drive; so does the first
// exception of a piece, once the threads are waited for.
TEST(RunEngine, IndexedDriveStopsAndThrows) {
    const std::thread::id caller = std::this_thread::get_id();
    {
        indexedrun run;
        run.records = 100000;
        run.threads = 1;
        run.piece = 100;
        std::atomic<std::size_t> done{0};
        bool pollelsewhere = false;
        run.poll = [&] {
            pollelsewhere |= std::this_thread::get_id() != caller;
            return true;
        };
        const indexedoutcome o =
            runindexed(run, [&](unsigned, std::size_t b, std::size_t e) { done.fetch_add(e - b); });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(done.load(), 100u);  // the one piece before the poll
        EXPECT_FALSE(pollelsewhere);
    }
    {
        indexedrun run;
        run.records = 100000;
        run.threads = 4;
        run.piece = 10;
        int polls = 0;
        run.poll = [&] {
            if (++polls == 3) throw std::runtime_error("interrupted");
            return false;
        };
        // The other workers are slow, so that the calling thread meets its third poll.
        EXPECT_THROW(runindexed(run,
                                [](unsigned worker, std::size_t, std::size_t) {
                                    if (worker != 0) {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                    }
                                }),
                     std::runtime_error);
        EXPECT_EQ(polls, 3);
    }
    for (unsigned threads : {1u, 4u}) {
        indexedrun run;
        run.records = 50000;
        run.threads = threads;
        std::atomic<std::size_t> after{0};
        try {
            runindexed(run, [&](unsigned, std::size_t b, std::size_t e) {
                if (b <= 20000 && 20000 < e) throw std::invalid_argument("record 20000");
                if (b > 20000) after.fetch_add(1);
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "record 20000");
        }
        // One thread begins no piece after the failure.
        if (threads == 1) {
            EXPECT_EQ(after.load(), 0u);
        }
    }
}

// Workers of the file runs take the lowest priority; those of the in-memory drive only
// when asked to. 0 threads is one per core.
TEST(RunEngine, WorkerStartup) {
    EXPECT_EQ(workerthreads(3), 3u);
    EXPECT_GE(workerthreads(0), 1u);
    const int callernice = getpriority(PRIO_PROCESS, 0);
    for (bool low : {false, true}) {
        std::vector<std::thread> pool;
        std::string failure;
        std::vector<int> nice(2, -100);
        const unsigned started = startthreads(
            pool, 0, 2, low, [&nice](unsigned k) { nice[k] = getpriority(PRIO_PROCESS, 0); },
            failure);
        for (auto& t : pool) t.join();
        EXPECT_EQ(started, 2u) << failure;
        for (int v : nice) {
            EXPECT_EQ(v, low ? 19 : callernice);
        }
    }
}

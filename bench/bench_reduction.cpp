// Cost of reducing one star (each calibration, with and without error calculation)
// and of a whole file run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "stromgren/datafiles.h"
#include "stromgren/filerun.h"
#include "stromgren/filestar.h"
#include "stromgren/reduction.h"

using namespace quorvel;

namespace {

const interactiveinput stars[] = {
    {"6.12",
     "-0.05",
     "0.09",
     "0.50",
     "2.72",
     "",
     "",
     "",
     "",
     {0.01f, 0.005f, 0.005f, 0.007f, 0.005f}},
    {"5.80",
     "0.08",
     "0.20",
     "0.95",
     "2.84",
     "",
     "",
     "",
     "",
     {0.01f, 0.005f, 0.005f, 0.007f, 0.005f}},
    {"7.40",
     "0.29",
     "0.16",
     "0.45",
     "2.66",
     "",
     "",
     "",
     "",
     {0.01f, 0.005f, 0.005f, 0.007f, 0.005f}},
    {"8.20",
     "0.41",
     "0.22",
     "0.35",
     "2.59",
     "",
     "",
     "",
     "",
     {0.01f, 0.005f, 0.005f, 0.007f, 0.005f}},
};

void BM_calculatestar(benchmark::State& state) {
    reductionsettings set;
    set.calibchoice = static_cast<int>(state.range(0));
    set.errorcalc = state.range(1) != 0;
    starinfo star;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculatestar(star, stars[i++ % 4], set));
    }
}
BENCHMARK(BM_calculatestar)
    ->ArgNames({"calibration", "errorcalc"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

void BM_filestar(benchmark::State& state) {
    filerunsettings run;
    run.groups.fill(state.range(0) != 0);
    if (!state.range(0)) run.groups[groupuvbybeta] = true;
    run.settings.errorcalc = state.range(1) != 0;
    starinfo proto;
    proto.v = 7.4f;
    proto.by = 0.29f;
    proto.m1 = 0.16f;
    proto.c1 = 0.45f;
    proto.hbeta = 2.66f;
    proto.errv = proto.errby = proto.errm1 = proto.errc1 = proto.errhbeta = 0.005f;
    filestargroups groups;
    // A file run reads its tables once; so does this loop.
    const pinnedtables pinned(
        std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
    const tablepin pin(pinned);
    for (auto _ : state) {
        starinfo star = proto;
        reducefilestar(star, run, groups);
        benchmark::DoNotOptimize(star);
    }
}
BENCHMARK(BM_filestar)->ArgNames({"allgroups", "errors"})->ArgsProduct({{0, 1}, {0, 1}});

void BM_filerun(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "qk-bench-filerun";
    std::filesystem::create_directories(dir);
    const auto in = (dir / "in.csv").string();
    {
        std::ofstream out(in);
        out << "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),SpT,plx,eplx,vsini\n";
        for (int i = 0; i < 1000; ++i) {
            const auto& s = stars[i % 4];
            out << "S" << i << ',' << s.v << ",0.01," << s.by << ",0.005," << s.m1 << ",0.005,"
                << s.c1 << ",0.007," << s.hbeta << ",0.005,,0,0,0\n";
        }
    }
    filerunsettings run;
    run.inputfile = in;
    run.outputfile = (dir / "out.csv").string();
    run.groups[groupuvbybeta] = true;
    run.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(processstromgrenfile(run, {}));
    state.SetItemsProcessed(state.iterations() * 1000);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_filerun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

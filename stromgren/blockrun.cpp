#include "stromgren/blockrun.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "common/runengine.h"
#include "stromgren/datafiles.h"
#include "stromgren/regions.h"
#include "stromgren/starrecord.h"
#include "tables/csvtable.h"

namespace quorvel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// What one thread of a block run keeps between calls: the bytes read, the records, the
// formatted lines. A worker that reduces partition after partition thus reuses the same
// memory instead of taking fresh pages from the system for every partition.
struct blockscratch {
    std::string data;
    csvblock block;
    csvtext piece;  // the lines of one piece of a run on several threads
};

// The scratch of the calling thread for one block run: a per-thread cache owned by the
// block run alone. A run begun while the thread's scratch is in use (from a check
// callback, such as a front end's signal handler, that runs during a run) gets scratch of
// its own.
class threadscratch {
  public:
    threadscratch() {
        if (!kept().inuse) {
            kept().inuse = true;
            scratch_ = &kept().scratch;
        } else {
            own_ = std::make_unique<blockscratch>();
            scratch_ = own_.get();
        }
    }
    ~threadscratch() {
        if (!own_) kept().inuse = false;
    }
    threadscratch(const threadscratch&) = delete;
    threadscratch& operator=(const threadscratch&) = delete;

    blockscratch& get() { return *scratch_; }

  private:
    struct keptscratch {
        blockscratch scratch;
        bool inuse = false;
    };
    static keptscratch& kept() {
        thread_local keptscratch k;
        return k;
    }
    blockscratch* scratch_ = nullptr;
    std::unique_ptr<blockscratch> own_;
};

}  // namespace

std::size_t reducestromgrenblock(const stromgrenblockrun& job, const filerunsettings& run) {
    const std::size_t columns = job.columns;
    const auto& quantities = job.quantities;
    const auto& names = job.names;
    const auto check = [&job] {
        if (job.check) job.check();
    };
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    const auto column = [&quantities, columns](const char* q) {
        const auto it = quantities.find(q);
        if (it == quantities.end()) return none;
        if (it->second >= columns) throw std::invalid_argument(std::string("no column for ") + q);
        return it->second;
    };
    // The columns of the inputs in the order of stromgrennumbers.
    const char* const numberkeys[13] = {"V",        "by",        "m1",   "c1",   "hbeta",
                                        "e_V",      "e_by",      "e_m1", "e_c1", "e_hbeta",
                                        "parallax", "eparallax", "vsini"};
    std::size_t numbercols[13];
    bool errorsgiven = false;
    for (int k = 0; k < 13; ++k) {
        numbercols[k] = column(numberkeys[k]);
        if (k >= 5 && k < 10 && numbercols[k] != none) errorsgiven = true;
    }
    const std::size_t typecol = column("sptype");
    std::vector<bool> numeric(columns, false);
    for (const std::size_t c : numbercols) {
        if (c != none) numeric[c] = true;
    }
    const stromgrenrecordsettings record = arrayrecordsettings(run, errorsgiven);
    const std::vector<int> ticked = tickedgroups(run);
    const std::size_t valuecount = stromgrenrecordcount + 4 * ticked.size();
    if (names.size() != columns + valuecount + 5) {
        throw std::invalid_argument("names do not fit the block and the result columns");
    }

    threadscratch lease;
    blockscratch& scratch = lease.get();
    csvblock& block = scratch.block;
    std::unordered_map<std::size_t, std::string> replaced;  // texts that are not UTF-8
    csvoutput file;
    {
        // The output is opened first (another run writing it, or the input named as the
        // output, stop the call before anything is read).
        const csvinput input(job.path);
        file.open(job.outpath, input.id(), job.path, false, job.check);
        input.read(job.start, job.end, scratch.data);
        block.read(scratch.data, columns, job.start == 0, job.where);
        if (typecol != none) {
            for (std::size_t r = 0; r < block.rows(); ++r) {
                const std::string_view f = block.field(r, typecol);
                if (validutf8(f)) continue;
                // As the texts of the array run arrive: decoded with replacement characters.
                replaced.emplace(r, job.decodetext ? job.decodetext(f) : std::string(f));
            }
        }
    }
    const std::size_t n = block.rows();
    if (n > 0 && job.checkdata) job.checkdata();

    const pinnedtables pinned(
        std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
    {
        csvtext& out = file.text();
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) out.put(',');
            out.text(names[k]);
        }
        out.put('\n');
    }

    // Reduces and formats records begin to end into out (file: written once 4 MB are
    // formatted). Runs on the thread that pinned the tables.
    const auto format = [&](std::size_t begin, std::size_t stop, csvtext& out, csvoutput* whole) {
        starinfo s;
        stromgrenrecordresult result;
        std::string type;
        std::unordered_map<std::uint32_t, std::string> warningtext;  // by warning mask
        double values[stromgrenrecordcount + 4 * groupcount];
        for (std::size_t i = begin; i < stop; ++i) {
            stromgrennumbers x;
            double* const in[13] = {&x.v,         &x.by,        &x.m1,        &x.c1,
                                    &x.hbeta,     &x.errors[0], &x.errors[1], &x.errors[2],
                                    &x.errors[3], &x.errors[4], &x.parallax,  &x.eparallax,
                                    &x.vsini};
            for (int k = 0; k < 13; ++k) {
                *in[k] = numbercols[k] == none ? nan : pandasnumber(block.field(i, numbercols[k]));
            }
            if (!errorsgiven) {
                for (double& e : x.errors) e = 0.0;  // no error column: errors 0, known
            }
            if (typecol != none) {
                const auto it = replaced.empty() ? replaced.end() : replaced.find(i);
                if (it != replaced.end()) {
                    type = it->second;
                } else {
                    type.assign(block.field(i, typecol));
                }
                x.sptype = &type;
            }
            reducestromgrenrecord(x, record, s, result);

            for (std::size_t k = 0; k < columns; ++k) {
                if (k) out.put(',');
                const std::string_view f = block.field(i, k);
                if (numeric[k]) {
                    if (!out.digits(f)) out.number(pandasnumber(f), false);
                } else {
                    out.text(f);
                }
            }
            stromgrenresultvalues(s, result, ticked, values);
            for (std::size_t k = 0; k < valuecount; ++k) {
                out.put(',');
                out.number(values[k], true);
            }
            out.put(',');
            out.number(stromgrenregioncode(s), false);
            out.put(',');
            out.text(regionname(s.region));
            out.put(',');
            out.text(s.sptyp.sptype + s.sptyp.lumclass);
            out.put(',');
            const std::uint32_t mask = stromgrenwarningmask(s);
            out.number(mask, false);
            out.put(',');
            // The Warnings text follows from the warnings raised (the run's error setting
            // being the same for every star): made once for each set met.
            auto text = warningtext.find(mask);
            if (text == warningtext.end()) text = warningtext.emplace(mask, filewarnings(s)).first;
            out.text(text->second);
            out.put('\n');
            if (whole) whole->flushfull();
        }
    };

    const unsigned t = workerthreads(job.threads);
    constexpr std::size_t piece = 4096;
    if (t <= 1 || n < 2 * piece) {
        // Pieces of 4096 records, check called between them.
        const tablepin pin(pinned);
        for (std::size_t begin = 0; begin < n; begin += piece) {
            format(begin, std::min(n, begin + piece), file.text(), &file);
            check();
        }
    } else {
        // Rounds of t pieces of 4096 records, formatted side by side and written in order.
        std::vector<csvtext> pieces(t);
        for (std::size_t round = 0; round < n; round += t * piece) {
            const std::size_t last = std::min(n, round + t * piece);
            const std::size_t count = (last - round + piece - 1) / piece;
            indexedrun pieces_run;
            pieces_run.records = count;
            pieces_run.threads = t;
            pieces_run.piece = 1;
            pieces_run.poll = [&check] {
                check();
                return false;
            };
            runindexed(pieces_run, [&](unsigned, std::size_t b, std::size_t e) {
                const tablepin pin(pinned);
                for (std::size_t p = b; p < e; ++p) {
                    pieces[p].clear();
                    format(round + p * piece, std::min(last, round + (p + 1) * piece), pieces[p],
                           nullptr);
                }
            });
            for (std::size_t p = 0; p < count; ++p) {
                file.flush();
                file.text().append(pieces[p]);
            }
        }
    }
    file.finish();
    return n;
}

}  // namespace quorvel

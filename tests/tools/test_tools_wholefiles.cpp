// The outputs of the catalogue tools are written whole or not at all: a run that fails,
// throws or is declined leaves every earlier output byte for byte as it was and no
// temporary file beside it; an output that is one of the run's inputs, however it is
// named, is refused; a second run on an output being written stops; and the question
// before existing files change names exactly the files that would change.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testutil.h"
#include "tools/catalogtools.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// A scratch folder with a BRITE folder and its two subfolders in it.
struct toolfolder {
    testutil::scratchdir dir;
    fs::path root = dir.path() / "BRITE";
    toolfolder() {
        fs::create_directories(root / "visat");
        fs::create_directories(root / "simbad");
    }
    fs::path at(const std::string& relative) const { return dir.path() / relative; }
    std::string write(const std::string& relative, const std::string& bytes) const {
        return dir.write(relative, bytes);
    }
    std::string read(const std::string& relative) const {
        return testutil::readfile(at(relative).string());
    }
    bool exists(const std::string& relative) const { return fs::exists(at(relative)); }
    // Every file in the folder and its bytes (symbolic links passed over).
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            if (entry.is_symlink() || !entry.is_regular_file()) continue;
            all[fs::relative(entry.path(), dir.path()).string()] =
                testutil::readfile(entry.path().string());
        }
        return all;
    }
};

// Files of this process may grow to `bytes` at most while it lives: a write beyond
// fails with EFBIG, as on a full disk.
class filesizelimit {
  public:
    explicit filesizelimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldsignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~filesizelimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldsignal_);
    }
    filesizelimit(const filesizelimit&) = delete;
    filesizelimit& operator=(const filesizelimit&) = delete;

  private:
    rlimit saved_{};
    void (*oldsignal_)(int) = SIG_DFL;
};

std::string lines(int n, const char* prefix) {
    std::string text;
    for (int i = 0; i < n; ++i) text += prefix + std::to_string(i) + ",x\n";
    return text;
}

// The BriteSimbad listing of the tests: a target with three neighbours, then one
// without neighbours.
const char* const listing =
    "1,T1,0,0,Star\n2,N1,0,0,Star\n3,N2,0,0,Star\n4,N3,0,0,Star\nclosing\n"
    "--------------------\n"
    "1,T2,0,0,Star\nclosing\n--------------------\n";

killdoublesettings killdoublefiles(const toolfolder& f, const std::string& in,
                                   const std::string& out) {
    killdoublesettings set;
    set.inputfile = f.at(in);
    set.outputfile = f.at(out);
    return set;
}

zusammensettings zusammenfiles(const toolfolder& f) {
    zusammensettings set;
    set.koordinatenfile = f.at("koordinaten.csv");
    set.farbenfile = f.at("farben.csv");
    set.zusammenfile = f.at("zusammen.csv");
    return set;
}

britesimbadsettings simbadfiles(const toolfolder& f) {
    britesimbadsettings set;
    set.britefolder = f.root;
    return set;
}

britehdsettings britehdfiles(const toolfolder& f) {
    britehdsettings set;
    set.britefolder = f.root;
    return set;
}

void writebritehd(const toolfolder& f) {
    f.write("BRITE/visat/cat.csv", "hd_a.csv\n");
    f.write("BRITE/visat/hd_a.csv", "HD 1,x\n");
    f.write("BRITE/visat/BRITE_HD.csv", "HD 1\nHD 2\n");
}

}  // namespace

TEST(ToolOutputs, AFailedRunLeavesTheEarlierOutputAsItWas) {
    struct failcase {
        const char* what;
        std::function<void(const toolfolder&)> prepare;     // inputs and earlier outputs
        std::function<std::string(const toolfolder&)> run;  // the failed run's error
        const char* error;                                  // a text of the error
    };
    const failcase cases[] = {
        {"killdouble, the output cannot grow while the lines are written",
         [](const toolfolder& f) {
             f.write("in.csv", lines(400, "HD "));
             f.write("out.csv", "earlier result\n");
         },
         [](const toolfolder& f) {
             const filesizelimit limit(1000);
             const auto r = killdouble(killdoublefiles(f, "in.csv", "out.csv"));
             EXPECT_FALSE(r.ok);
             return r.error;
         },
         "Cannot write to"},
        {"killdouble, the input breaks off with a read error",
         [](const toolfolder& f) {
             fs::create_symlink("/proc/self/mem", f.at("in.csv"));
             f.write("out.csv", "earlier result\n");
         },
         [](const toolfolder& f) {
             const auto r = killdouble(killdoublefiles(f, "in.csv", "out.csv"));
             EXPECT_FALSE(r.ok);
             return r.error;
         },
         "Cannot read"},
        {"zusammen, a key out of order after lines were merged",
         [](const toolfolder& f) {
             f.write("koordinaten.csv", "1,a\n2,b\n3,c\n2,d\n");
             f.write("farben.csv", "1,f\n2,g\n3,h\n");
             f.write("zusammen.csv", "earlier result\n");
         },
         [](const toolfolder& f) {
             const auto r = zusammen(zusammenfiles(f));
             EXPECT_FALSE(r.ok);
             return r.error;
         },
         "line 4: the key 2 follows the key 3"},
        {"Brite HD, a catalogue that cannot be read",
         [](const toolfolder& f) {
             writebritehd(f);
             f.write("BRITE/visat/cat.csv", "hd_a.csv\nmem.csv\n");
             fs::create_symlink("/proc/self/mem", f.at("BRITE/visat/mem.csv"));
             f.write("BRITE/visat/BRITE_HDout.csv", "earlier result\n");
         },
         [](const toolfolder& f) {
             const auto r = britehd(britehdfiles(f));
             EXPECT_FALSE(r.ok);
             return r.error;
         },
         "mem.csv"},
        {"BriteSimbad, a broken second block",
         [](const toolfolder& f) {
             f.write("BRITE/simbad/temp.csv",
                     std::string(listing) + "1,T3,x,0\nclosing\n" + "--------------------\n");
             f.write("BRITE/simbad/polutedNRandNAMES.csv", "earlier names\n");
             f.write("BRITE/simbad/BRITE_ID0001.csv", "earlier block\n");
             f.write("BRITE/simbad/NRofPollution0003.csv", "earlier blocks\n");
         },
         [](const toolfolder& f) {
             const auto r = britesimbad(simbadfiles(f));
             EXPECT_FALSE(r.ok);
             return r.error;
         },
         "line 10: the right ascension"},
        {"BriteSimbad, an NRofPollution file that cannot take the lines added",
         [](const toolfolder& f) {
             f.write("BRITE/simbad/temp.csv", listing);
             f.write("BRITE/simbad/polutedNRandNAMES.csv", "earlier names\n");
             f.write("BRITE/simbad/NRofPollution0003.csv", std::string(300, 'e') + "\n");
         },
         [](const toolfolder& f) {
             const filesizelimit limit(200);
             const auto r = britesimbad(simbadfiles(f));
             EXPECT_FALSE(r.ok);
             return r.error;
         },
         "NRofPollution0003.csv"},
        {"every tool, the question throws",
         [](const toolfolder& f) {
             f.write("in.csv", "A,1\nA,2\n");
             f.write("out.csv", "earlier result\n");
             f.write("koordinaten.csv", "1,a\n");
             f.write("farben.csv", "1,f\n");
             f.write("zusammen.csv", "earlier result\n");
             writebritehd(f);
             f.write("BRITE/visat/BRITE_HDout.csv", "earlier result\n");
             f.write("BRITE/simbad/temp.csv", listing);
             f.write("BRITE/simbad/polutedNRandNAMES.csv", "earlier names\n");
         },
         [](const toolfolder& f) {
             const toolconfirm throws = [](const toolchanges&) -> bool {
                 throw std::runtime_error("stopped");
             };
             auto k = killdoublefiles(f, "in.csv", "out.csv");
             k.confirm = throws;
             EXPECT_THROW(killdouble(k), std::runtime_error);
             auto z = zusammenfiles(f);
             z.confirm = throws;
             EXPECT_THROW(zusammen(z), std::runtime_error);
             auto h = britehdfiles(f);
             h.confirm = throws;
             EXPECT_THROW(britehd(h), std::runtime_error);
             auto s = simbadfiles(f);
             s.confirm = throws;
             EXPECT_THROW(britesimbad(s), std::runtime_error);
             return std::string("stopped");
         },
         "stopped"},
    };
    for (const failcase& c : cases) {
        SCOPED_TRACE(c.what);
        toolfolder f;
        c.prepare(f);
        const auto before = f.files();
        const std::string error = c.run(f);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(f.files(), before) << "no output changed, no file left beside one";
    }
}

TEST(ToolOutputs, AppendingAddsAllTheLinesOrNone) {
    toolfolder f;
    const std::string file = f.write("list.csv", "A\n");
    ::chmod(file.c_str(), 0640);
    std::string error;
    {
        toolwriter w;
        ASSERT_TRUE(w.append(file, {}, error)) << error;
        ASSERT_TRUE(w.writeline("B", "\n", error)) << error;
        EXPECT_EQ(f.read("list.csv"), "A\n") << "nothing shows before the writer closes";
        w.abandon();
    }
    EXPECT_EQ(f.read("list.csv"), "A\n");
    try {
        toolwriter w;
        ASSERT_TRUE(w.append(file, {}, error)) << error;
        ASSERT_TRUE(w.writeline("B", "\n", error)) << error;
        throw std::runtime_error("stopped");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(f.read("list.csv"), "A\n");
    EXPECT_FALSE(f.exists("list.csv.unfinished"));

    toolwriter w;
    ASSERT_TRUE(w.append(file, {}, error)) << error;
    EXPECT_TRUE(w.replaces());
    ASSERT_TRUE(w.writeline("B", "\n", error) && w.writeline("C", "\r\n", error)) << error;
    ASSERT_TRUE(w.close(error)) << error;
    EXPECT_EQ(f.read("list.csv"), "A\nB\nC\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A missing file is begun.
    toolwriter fresh;
    ASSERT_TRUE(fresh.append(f.at("new.csv"), {}, error)) << error;
    EXPECT_FALSE(fresh.replaces());
    ASSERT_TRUE(fresh.writeline("D", "\n", error) && fresh.close(error)) << error;
    EXPECT_EQ(f.read("new.csv"), "D\n");
    EXPECT_FALSE(f.exists("list.csv.unfinished") || f.exists("new.csv.unfinished"));
}

TEST(ToolOutputs, AnOutputThatIsAnInputIsRefusedHoweverItIsNamed) {
    // Each way of naming an input's file under another name.
    const struct {
        const char* what;
        std::function<void(const fs::path& file, const fs::path& name)> link;
    } names[] = {
        {"symbolic link",
         [](const fs::path& file, const fs::path& name) { fs::create_symlink(file, name); }},
        {"hard link",
         [](const fs::path& file, const fs::path& name) { fs::create_hard_link(file, name); }},
        {"the input's temporary file name", nullptr},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        toolfolder f;
        f.write("in.csv", "A,1\nA,2\n");
        f.write("koordinaten.csv", "1,a\n");
        f.write("farben.csv", "1,f\n");
        writebritehd(f);
        f.write("BRITE/simbad/temp.csv", listing);
        // The output's name leads to the input file; or, for the last way, the input
        // has the name of the output's temporary file, which must not be taken for one
        // left by a killed run and removed. Returned: the input's name.
        const auto name = [&](const std::string& input, const std::string& output) {
            if (n.link) {
                n.link(f.at(input), f.at(output));
                return f.at(input);
            }
            fs::rename(f.at(input), f.at(output + unfinishedsuffix));
            return f.at(output + unfinishedsuffix);
        };

        killdoublesettings k;
        k.inputfile = name("in.csv", "out.csv");
        k.outputfile = f.at("out.csv");
        auto z = zusammenfiles(f);
        z.farbenfile = name("farben.csv", "merged.csv");
        z.zusammenfile = f.at("merged.csv");
        auto h = britehdfiles(f);
        h.outputfile = f.at("BRITE/visat/hd_out.csv");
        const fs::path catalogue = name("BRITE/visat/hd_a.csv", "BRITE/visat/hd_out.csv");
        f.write("BRITE/visat/cat.csv", catalogue.filename().string() + "\n");
        // BriteSimbad's input is the output of its second block.
        auto s = simbadfiles(f);
        s.inputfile = name("BRITE/simbad/temp.csv", "BRITE/simbad/BRITE_ID0002.csv");

        const auto before = f.files();
        const std::pair<const char*, std::string> errors[] = {
            {"killdouble", killdouble(k).error},
            {"zusammen", zusammen(z).error},
            {"Brite HD", britehd(h).error},
            {"BriteSimbad", britesimbad(s).error},
        };
        for (const auto& [tool, error] : errors) {
            EXPECT_NE(error.find("input file"), std::string::npos) << tool << ": " << error;
        }
        EXPECT_EQ(f.files(), before) << "nothing written, no input removed";
    }
}

TEST(ToolOutputs, ASecondRunOnAnOutputBeingWrittenStops) {
    toolfolder f;
    f.write("in.csv", "A,1\nA,2\n");
    f.write("other.csv", "B,1\n");
    f.write("out.csv", "earlier result\n");
    killdoubleresult second;
    auto set = killdoublefiles(f, "in.csv", "out.csv");
    // The first run holds its output while it asks; the second starts meanwhile.
    set.confirm = [&](const toolchanges&) {
        second = killdouble(killdoublefiles(f, "other.csv", "out.csv"));
        return true;
    };
    const auto first = killdouble(set);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error,
              "Another run is writing \"" + f.at("out.csv").string() + "\": nothing was written");
    EXPECT_EQ(f.read("out.csv"), "A,2\n");
}

TEST(ToolOutputs, TheQuestionNamesTheFilesThatWouldChange) {
    toolfolder f;
    f.write("in.csv", "A,1\nA,2\n");
    std::vector<toolchanges> asked;
    bool answer = false;
    const toolconfirm confirm = [&](const toolchanges& changes) {
        asked.push_back(changes);
        return answer;
    };

    // A new output needs no question.
    auto k = killdoublefiles(f, "in.csv", "out.csv");
    k.confirm = confirm;
    ASSERT_TRUE(killdouble(k).ok);
    EXPECT_TRUE(asked.empty());

    // An existing one is named; "no" leaves it as it was.
    f.write("out.csv", "earlier result\n");
    const auto before = f.files();
    auto r = killdouble(k);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.declined);
    EXPECT_EQ(r.error, "Nothing was written: \"" + f.at("out.csv").string() + "\" is as it was");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].replaced, std::vector<fs::path>{f.at("out.csv")});
    EXPECT_TRUE(asked[0].appended.empty());
    EXPECT_EQ(f.files(), before);
    answer = true;
    ASSERT_TRUE(killdouble(k).ok);
    EXPECT_EQ(f.read("out.csv"), "A,2\n");

    // BriteSimbad names the files of this listing's two blocks that exist, not a
    // BRITE_ID file beyond them, and the NRofPollution files it would add to.
    f.write("BRITE/simbad/temp.csv", listing);
    f.write("BRITE/simbad/polutedNRandNAMES.csv", "earlier names\n");
    f.write("BRITE/simbad/BRITE_ID0002.csv", "earlier block\n");
    f.write("BRITE/simbad/BRITE_ID0003.csv", "earlier block\n");
    f.write("BRITE/simbad/NRofPollution0003.csv", "earlier blocks\n");
    const auto simbad = f.root / "simbad";
    asked.clear();
    answer = false;
    auto s = simbadfiles(f);
    s.confirm = confirm;
    const auto beforesimbad = f.files();
    const auto rs = britesimbad(s);
    EXPECT_TRUE(rs.declined);
    EXPECT_EQ(rs.error, "Nothing was written: the 3 files are as they were");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].replaced, (std::vector<fs::path>{simbad / "polutedNRandNAMES.csv",
                                                        simbad / "BRITE_ID0002.csv"}));
    EXPECT_EQ(asked[0].appended, std::vector<fs::path>{simbad / "NRofPollution0003.csv"});
    EXPECT_EQ(f.files(), beforesimbad);

    // zusammen and Brite HD ask about their one output.
    f.write("koordinaten.csv", "1,a\n");
    f.write("farben.csv", "1,f\n");
    f.write("zusammen.csv", "earlier result\n");
    writebritehd(f);
    f.write("BRITE/visat/BRITE_HDout.csv", "earlier result\n");
    asked.clear();
    auto z = zusammenfiles(f);
    z.confirm = confirm;
    auto h = britehdfiles(f);
    h.confirm = confirm;
    const auto beforeboth = f.files();
    EXPECT_TRUE(zusammen(z).declined);
    EXPECT_TRUE(britehd(h).declined);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].replaced, std::vector<fs::path>{f.at("zusammen.csv")});
    EXPECT_EQ(asked[1].replaced, std::vector<fs::path>{f.root / "visat" / "BRITE_HDout.csv"});
    EXPECT_EQ(f.files(), beforeboth);
}

// A BriteSimbad run stopped by a file that cannot be written adds nothing to the
// NRofPollution files, so that running it again collects every block once.
TEST(ToolOutputs, BriteSimbadRunAgainAfterAWriteFailureAddsNoBlockTwice) {
    toolfolder f;
    f.write("BRITE/simbad/temp.csv", listing);
    const std::string earlier = std::string(300, 'e') + "\n";
    f.write("BRITE/simbad/NRofPollution0000.csv", earlier);
    {
        // The first block's files are small; the second block's NRofPollution file
        // cannot take its earlier bytes.
        const filesizelimit limit(200);
        const auto r = britesimbad(simbadfiles(f));
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.find("NRofPollution0000.csv"), std::string::npos) << r.error;
        EXPECT_EQ(r.blocks, 1);
    }
    EXPECT_FALSE(f.exists("BRITE/simbad/NRofPollution0003.csv"));
    EXPECT_EQ(f.read("BRITE/simbad/NRofPollution0000.csv"), earlier);
    EXPECT_FALSE(f.exists("BRITE/simbad/polutedNRandNAMES.csv"));

    const auto r = britesimbad(simbadfiles(f));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(f.read("BRITE/simbad/NRofPollution0003.csv"),
              "1,T1,0,0,Star,0\n2,N1,0,0,Star,0\n3,N2,0,0,Star,0\n4,N3,0,0,Star,0\nclosing\n"
              "--------------------\n");
    EXPECT_EQ(f.read("BRITE/simbad/NRofPollution0000.csv"),
              earlier + "1,T2,0,0,Star,0\nclosing\n--------------------\n");
    EXPECT_EQ(f.read("BRITE/simbad/polutedNRandNAMES.csv"), "T1,3\nT2,0\n");
}

// Line ends of the catalogue tools' inputs: LF, CR LF and a lone CR each end a line (as
// in star files), so every tool gives for a CR LF, CR-only or mixed input the lines it
// gives for the LF version. Output lines end in CR LF when the main input's first line
// does, in LF otherwise; killdouble keeps each line's own line end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testutil.h"
#include "tools/catalogtools.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// A text with its LF line ends replaced by `eol`; "mixed" cycles CR, CR LF and LF.
std::string withlineends(const std::string& lftext, const std::string& eol) {
    const char* const mixed[] = {"\r", "\r\n", "\n"};
    std::string out;
    int k = 0;
    for (const char c : lftext) {
        if (c != '\n') {
            out += c;
        } else {
            out += eol == "mixed" ? mixed[k++ % 3] : eol;
        }
    }
    return out;
}

// CR LF and lone CR turned into LF.
std::string lfonly(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

struct toolrun {
    bool ok = false;
    std::string error;
    std::string output;  // the files written, one after another, as written
    std::vector<std::string> messages;
};

using lineendstyle = std::function<std::string(const std::string&)>;

// A message sink that keeps the messages without the scratch folder's name.
toolmessages keep(toolrun& run, const testutil::scratchdir& dir) {
    return [&run, folder = dir.path().string()](const std::string& m) {
        std::string text = m;
        for (std::size_t at; (at = text.find(folder)) != std::string::npos;) {
            text.erase(at, folder.size());
        }
        run.messages.push_back(text);
    };
}

toolrun runkilldouble(const lineendstyle& style) {
    testutil::scratchdir dir;
    killdoublesettings set;
    set.inputfile = dir.write("in.csv", style("A,1\nA,2\n\nB,1\nB,2\nC\nC\nD,1"));
    set.outputfile = dir.path() / "out.csv";
    toolrun run;
    const auto r = killdouble(set, keep(run, dir));
    run.ok = r.ok;
    run.error = r.error;
    run.output = testutil::readfile(set.outputfile.string());
    return run;
}

toolrun runzusammen(const lineendstyle& style) {
    testutil::scratchdir dir;
    zusammensettings set;
    set.koordinatenfile = dir.write("koordinaten.csv", style("1,k1\n2,k2\nx,k\n2,k2b\n4,k4\n"));
    set.farbenfile = dir.write("farben.csv", style("2,f2\n3,f3\n4,f4\n5,f5"));
    set.zusammenfile = dir.path() / "zusammen.csv";
    toolrun run;
    const auto r = zusammen(set, keep(run, dir));
    run.ok = r.ok;
    run.error = r.error;
    run.output = testutil::readfile(set.zusammenfile.string());
    return run;
}

toolrun runbritehd(const lineendstyle& style) {
    testutil::scratchdir dir;
    const fs::path root = dir.path() / "BRITE";
    fs::create_directories(root / "visat");
    dir.write("BRITE/visat/cat.csv", style("hd_a.csv\n\nhd_b.csv\n"));
    dir.write("BRITE/visat/hd_a.csv", style("x,HD 1,3.5\nHD 1,HD 1,y\nHD 11,z\nHD 12\n"));
    dir.write("BRITE/visat/hd_b.csv", style("XHD 1,q\nHD 2"));
    dir.write("BRITE/visat/BRITE_HD.csv", style("HD 1\nHD 2\nHD 11\n\nHD 1\n"));
    britehdsettings set;
    set.britefolder = root;
    toolrun run;
    const auto r = britehd(set, keep(run, dir));
    run.ok = r.ok;
    run.error = r.error;
    run.output = testutil::readfile((root / "visat" / "BRITE_HDout.csv").string());
    return run;
}

toolrun runbritesimbad(const lineendstyle& style) {
    testutil::scratchdir dir;
    const fs::path simbad = dir.path() / "BRITE" / "simbad";
    fs::create_directories(simbad);
    dir.write("BRITE/simbad/temp.csv",
              style("1,HD 100,0,0,Star\n"
                    "2,HD 101,0.19634954084936207,0.0011635528346628864,Star\n"
                    "3,NGC 1,0.1,0.1,Galaxy\n"
                    "number of objects: 3\n"
                    "--------------------\n"
                    "1,HD 200,0,0,Star\n"
                    "number of objects: 1\n"
                    "--------------------\n"
                    "after the last separator\n"));
    britesimbadsettings set;
    set.britefolder = dir.path() / "BRITE";
    toolrun run;
    const auto r = britesimbad(set, keep(run, dir));
    run.ok = r.ok;
    run.error = r.error;
    for (const char* name : {"polutedNRandNAMES.csv", "NRofPollution0000.csv",
                             "NRofPollution0002.csv", "BRITE_ID0001.csv", "BRITE_ID0002.csv"}) {
        run.output += std::string("[") + name + "]" + testutil::readfile((simbad / name).string());
    }
    return run;
}

}  // namespace

TEST(ToolLineEnds, CrLfLoneCrAndMixedReadAsLf) {
    const struct {
        const char* tool;
        std::function<toolrun(const lineendstyle&)> run;
        const char* lfoutput;  // the output of the LF input
    } tools[] = {
        {"killdouble", runkilldouble, "A,2\n\nB,2\nC\nD,1"},
        {"zusammen", runzusammen, "2,k2,2,f2\n2,k2b,2,f2\n4,k4,4,f4\n"},
        {"britehd", runbritehd,
         "HD 1,,hd_a.csv,hd_a.csv,hd_b.csv\nHD 2,\nHD 11,,hd_a.csv\n,\n"
         "HD 1,,hd_a.csv,hd_a.csv,hd_b.csv\n"},
        {"britesimbad", runbritesimbad,
         "[polutedNRandNAMES.csv]HD 100,2\nHD 200,0\n"
         "[NRofPollution0000.csv]1,HD 200,0,0,Star,0\nnumber of objects: 1\n"
         "--------------------\n"
         "[NRofPollution0002.csv]1,HD 100,0,0,Star,0\n"
         "2,HD 101,0.19634954084936207,0.0011635528346628864,Star,5\n"
         "number of objects: 3\n--------------------\n"
         "[BRITE_ID0001.csv]1,HD 100,0,0,Star,0\n"
         "2,HD 101,0.19634954084936207,0.0011635528346628864,Star,5\nnumber of objects: 3\n"
         "[BRITE_ID0002.csv]1,HD 200,0,0,Star,0\nnumber of objects: 1\n"},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        const toolrun lf = t.run([](const std::string& s) { return s; });
        ASSERT_TRUE(lf.ok) << lf.error;
        EXPECT_EQ(lf.output, t.lfoutput);
        for (const char* eol : {"\r\n", "\r", "mixed"}) {
            SCOPED_TRACE(testing::PrintToString(eol));
            const toolrun other =
                t.run([eol](const std::string& s) { return withlineends(s, eol); });
            ASSERT_TRUE(other.ok) << other.error;
            EXPECT_EQ(lfonly(other.output), lf.output);
            EXPECT_EQ(other.messages, lf.messages);
            // Output line ends: those of the main input's first line (CR LF, else LF);
            // killdouble keeps each line's own.
            if (std::string(t.tool) != "killdouble") {
                EXPECT_EQ(other.output,
                          std::string(eol) == "\r\n" ? withlineends(lf.output, "\r\n") : lf.output);
            }
        }
    }
}

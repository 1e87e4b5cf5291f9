// One Strömgren record reduced: the fields of a star-file line and the numbers of the
// same star give one result; the rules in which the file run and the array front ends
// differ; the named results of the arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/runengine.h"
#include "stromgren/datafiles.h"
#include "stromgren/reducerecord.h"

using namespace quorvel;

namespace {

constexpr double nonumber = std::numeric_limits<double>::quiet_NaN();

dateiinfo fieldsof(const std::string& line) {
    dateiinfo info;
    splitfields(line.data(), line.data() + line.size(), info.fields);
    return info;
}

// The numbers of a star-file line as an array front end holds them (NaN for an empty
// field); sptype: the text of field 12.
stromgrennumbers numbersof(const dateiinfo& info, std::string& sptype) {
    const auto number = [&info](int f) {
        const std::string& t = info.fields[f];
        return t.empty() ? nonumber : std::strtod(t.c_str(), nullptr);
    };
    stromgrennumbers x;
    x.v = number(2);
    x.by = number(4);
    x.m1 = number(6);
    x.c1 = number(8);
    x.hbeta = number(10);
    x.errors = {number(3), number(5), number(7), number(9), number(11)};
    x.parallax = number(13);
    x.eparallax = number(14);
    x.vsini = number(15);
    sptype = info.fields[12];
    x.sptype = &sptype;
    return x;
}

filerunsettings groupsrun(bool errorcalc) {
    filerunsettings run;
    run.groups.fill(true);
    run.settings.errorcalc = errorcalc;
    return run;
}

// The results as an array shows them, NaN compared as equal.
void expectsame(const std::vector<double>& a, const std::vector<double>& b,
                const std::string& what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::isnan(a[k]) && std::isnan(b[k])) continue;
        EXPECT_EQ(a[k], b[k]) << what << ", value " << k;
    }
}

std::vector<double> valuesof(const starinfo& star, const stromgrenrecordresult& result,
                             const std::vector<int>& ticked) {
    std::vector<double> v(stromgrenrecordcount + 4 * ticked.size());
    stromgrenresultvalues(star, result, ticked, v.data());
    return v;
}

class ReduceRecord : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pinned_ = new pinnedtables(
            std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
    }
    static void TearDownTestSuite() {
        delete pinned_;
        pinned_ = nullptr;
    }
    void SetUp() override { pin_ = std::make_unique<tablepin>(*pinned_); }

  private:
    static pinnedtables* pinned_;
    std::unique_ptr<tablepin> pin_;
};
pinnedtables* ReduceRecord::pinned_ = nullptr;

}  // namespace

// A star with every error given reads alike from its line and from its numbers, and so
// every result, region, warning and status is the same, with and without errors.
TEST_F(ReduceRecord, LineAndNumbersGiveOneResult) {
    const char* const lines[] = {
        "F5 dwarf,7.400,0.010,0.290,0.005,0.160,0.005,0.450,0.007,2.660,0.005,F5V,0,0,15",
        "F5 supergiant,6.000,0.010,0.320,0.005,0.100,0.005,1.300,0.007,2.640,0.005,F5Ib,0,0,20",
        "Vega,0.030,0.010,0.004,0.005,0.157,0.005,1.089,0.007,2.903,0.005,A0V,130.23,0.36,22",
        "B star,5.1,0.01,-0.08,0.005,0.09,0.005,0.35,0.007,2.70,0.005,,,,",
        "no Hbeta,7.1,0.01,0.30,0.005,0.17,0.005,0.40,0.007,,0.005,F6V,12.5,0.4,",
        "outside,7.1,0.01,0.30,0.005,3.5,0.005,0.40,0.007,2.63,0.005,,,,",
    };
    for (bool errorcalc : {false, true}) {
        const filerunsettings run = groupsrun(errorcalc);
        const stromgrenrecordsettings fromfile = filerecordsettings(run);
        const stromgrenrecordsettings fromarrays = arrayrecordsettings(run, true);
        const std::vector<int> ticked = tickedgroups(run);
        for (const char* line : lines) {
            const std::string what = std::string(line) + (errorcalc ? " with errors" : "");
            dateiinfo info = fieldsof(line);
            starinfo a, b;
            stromgrenrecordresult ra, rb;
            reducestromgrenrecord(info, nullptr, fromfile, a, ra);
            std::string type;
            reducestromgrenrecord(numbersof(info, type), fromarrays, b, rb);
            EXPECT_EQ(ra.status, rb.status) << what;
            EXPECT_EQ(stromgrenregioncode(a), stromgrenregioncode(b)) << what;
            EXPECT_EQ(stromgrenwarningmask(a), stromgrenwarningmask(b)) << what;
            EXPECT_EQ(a.sptyp.sptype + a.sptyp.lumclass, b.sptyp.sptype + b.sptyp.lumclass);
            expectsame(valuesof(a, ra, ticked), valuesof(b, rb, ticked), what);
            EXPECT_EQ(formatgroups(ra.groups), formatgroups(rb.groups)) << what;
        }
    }
}

// Where the two front ends differ, each keeps its own rule: with error calculation, a
// star without a single error value is reduced without errors by the file run (counted,
// warning 22 cleared), with unknown errors by the arrays (warning 22 in the mask); an
// unknown error raises warning 22 in the arrays only when errors were given.
TEST_F(ReduceRecord, TheFileAndArrayRules) {
    const filerunsettings run = groupsrun(true);
    dateiinfo info = fieldsof("no errors,7.400,,0.290,,0.160,,0.450,,2.660,,F5V,0,0,15");
    starinfo s;
    stromgrenrecordresult r;
    reducestromgrenrecord(info, nullptr, filerecordsettings(run), s, r);
    EXPECT_EQ(r.status, recordstatus::reduced);
    EXPECT_TRUE(r.withouterrors);
    EXPECT_TRUE(s.noerrorcalc);
    EXPECT_FALSE(warningraised(s, warnnoerrorvalue));
    EXPECT_EQ(r.groups[groupuvbybeta].errteff, novalue);
    EXPECT_NE(r.groups[groupuvbybeta].teff, novalue);

    std::string type;
    stromgrennumbers x = numbersof(info, type);
    reducestromgrenrecord(x, arrayrecordsettings(run, true), s, r);
    EXPECT_EQ(r.status, recordstatus::reduced);
    EXPECT_FALSE(r.withouterrors);
    EXPECT_FALSE(s.noerrorcalc);
    EXPECT_TRUE(warningraised(s, warnnoerrorvalue));
    EXPECT_NE(stromgrenwarningmask(s) & (1u << warnnoerrorvalue), 0u);
    EXPECT_NE(r.groups[groupuvbybeta].teff, novalue);

    // Without errors given at all (and no error calculation) no warning 22.
    const filerunsettings plain = groupsrun(false);
    reducestromgrenrecord(x, arrayrecordsettings(plain, false), s, r);
    EXPECT_FALSE(warningraised(s, warnnoerrorvalue));
    // Given but unknown, without error calculation: kept by the arrays, cleared by the
    // file run.
    reducestromgrenrecord(x, arrayrecordsettings(plain, true), s, r);
    EXPECT_TRUE(warningraised(s, warnnoerrorvalue));
    reducestromgrenrecord(info, nullptr, filerecordsettings(plain), s, r);
    EXPECT_FALSE(warningraised(s, warnnoerrorvalue));
}

// Numbers that are not finite or beyond single precision are no value (warning 21 for an
// index); a negative error of the parallax or a missing parallax leaves it unused.
TEST_F(ReduceRecord, NumbersWithoutValues) {
    const filerunsettings run = groupsrun(false);
    const stromgrenrecordsettings settings = arrayrecordsettings(run, false);
    stromgrennumbers x;
    x.v = 7.4;
    x.by = 0.29;
    x.m1 = std::numeric_limits<double>::infinity();
    x.c1 = 0.45;
    x.hbeta = 2.66;
    x.parallax = nonumber;
    x.eparallax = -1.0;
    x.vsini = 1e300;
    starinfo s;
    stromgrenrecordresult r;
    reducestromgrenrecord(x, settings, s, r);
    EXPECT_EQ(s.m1, novalue);
    EXPECT_TRUE(warningraised(s, warnnotanumber));
    EXPECT_EQ(s.parallax, 0.0f);
    EXPECT_EQ(s.eparallax, novalue);
    EXPECT_EQ(s.vsini, novalue);
    EXPECT_TRUE(recordwithoutteff(r));
}

// A star outside the input limits is not reduced (warning 23, its ticked groups empty); a
// run without a ticked group stops at a star within them.
TEST_F(ReduceRecord, StatusOfUnreducedStars) {
    filerunsettings run = groupsrun(false);
    run.groups = {};
    run.groups[groupmoon] = true;
    dateiinfo outside = fieldsof("outside,7.1,0.01,0.30,0.005,3.5,0.005,0.40,0.007,2.63,0.005,,,,");
    starinfo s;
    stromgrenrecordresult r;
    reducestromgrenrecord(outside, nullptr, filerecordsettings(run), s, r);
    EXPECT_EQ(r.status, recordstatus::outoflimits);
    EXPECT_TRUE(warningraised(s, warnoutoflimits));
    EXPECT_TRUE(r.groups[groupmoon].ticked);
    EXPECT_FALSE(r.groups[groupmoon].evaluated);
    EXPECT_FALSE(r.groups[groupuvbybeta].ticked);
    EXPECT_TRUE(recordwithoutteff(r));
    EXPECT_EQ(formatgroups(r.groups), ",,,,");

    run.groups = {};
    dateiinfo inside =
        fieldsof("F5 dwarf,7.400,0.010,0.290,0.005,0.160,0.005,0.450,0.007,2.660,0.005,F5V,0,0,15");
    reducestromgrenrecord(inside, nullptr, filerecordsettings(run), s, r);
    EXPECT_EQ(r.status, recordstatus::nocalibration);
    reducestromgrenrecord(outside, nullptr, filerecordsettings(run), s, r);
    EXPECT_EQ(r.status, recordstatus::outoflimits);
}

// The array results: the sixteen record values and four per ticked group, in the order of
// the result file, with their units; no value is NaN, a distance of 0 too.
TEST(ReduceRecordResults, NamesUnitsAndValues) {
    const std::vector<int> ticked = {groupuvbybeta, groupmoon};
    const std::vector<std::string> names = stromgrenresultnames(ticked);
    const std::vector<std::string> units = stromgrenresultunits(ticked);
    ASSERT_EQ(names.size(), 24u);
    ASSERT_EQ(units.size(), 24u);
    EXPECT_EQ(names[0], "hbeta");
    EXPECT_EQ(names[10], "r0");
    EXPECT_EQ(units[10], "pc");
    EXPECT_EQ(names[16], "teff_uvbybeta");
    EXPECT_EQ(names[23], "e_logg_moon");
    EXPECT_EQ(units[18], "dex(cm / s2)");
    EXPECT_EQ(units[19], "dex");

    starinfo s;
    s.hbeta = 2.66f;
    s.r0 = 0.0f;
    s.mv = novalue;
    stromgrenrecordresult r;
    r.groups[groupmoon].ticked = true;
    r.groups[groupmoon].evaluated = true;
    r.groups[groupmoon].teff = 6512.0f;
    r.groups[groupuvbybeta].ticked = true;  // not evaluated: no values
    r.groups[groupuvbybeta].teff = 6400.0f;
    const std::vector<double> v = valuesof(s, r, ticked);
    EXPECT_EQ(v[0], static_cast<double>(2.66f));
    EXPECT_TRUE(std::isnan(v[8]));   // mv
    EXPECT_TRUE(std::isnan(v[10]));  // r0 = 0
    EXPECT_TRUE(std::isnan(v[16]));  // uvbybeta not evaluated
    EXPECT_EQ(v[20], 6512.0);
    EXPECT_TRUE(std::isnan(v[21]));

    s.region = 4;
    EXPECT_EQ(stromgrenregioncode(s), 4);
    s.region = noregion;
    EXPECT_EQ(stromgrenregioncode(s), 0);
    raisewarning(s, warnnotanumber);
    raisewarning(s, warnoutoflimits);
    EXPECT_EQ(stromgrenwarningmask(s), (1u << 21) | (1u << 23));
}

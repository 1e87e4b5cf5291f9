// The interactive reduction of one Strömgren star: reading the page, the passes, the
// error estimate and what the page shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/starfields.h"
#include "common/tables.h"
#include "stromgren/datafiles.h"
#include "stromgren/reduction.h"
#include "stromgren/starfiles.h"
#include "stromgren/starmemo.h"

using namespace quorvel;

namespace {

interactiveinput page(const char* v, const char* by, const char* m1, const char* c1,
                      const char* hbeta, const char* sptype = "") {
    interactiveinput in;
    in.v = v;
    in.by = by;
    in.m1 = m1;
    in.c1 = c1;
    in.hbeta = hbeta;
    in.sptype = sptype;
    return in;
}

// An F5 dwarf that the recheck and the luminosity test leave in region 4.
interactiveinput f5dwarf() {
    return page("7.4", "0.29", "0.16", "0.45", "2.66");
}

bool contains(const std::vector<std::string>& memo, const std::string& line) {
    return std::find(memo.begin(), memo.end(), line) != memo.end();
}

}  // namespace

TEST(Calculate, MissingIndexStopsWithItsMessage) {
    struct {
        interactiveinput in;
        std::vector<std::string> messages;  // after "Working..."
    } cases[] = {
        {page("7.4", "", "0.16", "0.45", "2.66"), {"no b-y given"}},
        {page("", "x", "0.16", "0.45", "2.66"), {"no b-y given", "b-y 'x' is not a number"}},
        {page("", "0.29", "", "", "2.66"), {"no V given"}},
        {page("7,4", "0.29", "0.16", "0.45", "2.66"), {"no V given", "V '7,4' is not a number"}},
        {page(" abc ", "0.29", "0.16", "0.45", "2.66"), {"no V given", "V 'abc' is not a number"}},
        {page("7.4", "0.29", "0.1.6", "0.45", "2.66"),
         {"no m1 given", "m1 '0.1.6' is not a number"}},
        {page("7.4", "0.29", "n/a", "0.45", "2.66"), {"no m1 given", "m1 'n/a' is not a number"}},
        {page("7.4", "0.29", "0.16", "0,45", "2.66"), {"no c1 given", "c1 '0,45' is not a number"}},
        {page("7.4", "0.29", "0.16", ".", "2.66"), {"no c1 given", "c1 '.' is not a number"}},
    };
    for (const auto& c : cases) {
        starinfo star;
        interactiveinput in = c.in;
        in.estimatedtype = "MS F5";  // the previous star's
        const auto res = calculatestar(star, in, reductionsettings{});
        EXPECT_FALSE(res.reduced);
        std::vector<std::string> memo = {"Working..."};
        memo.insert(memo.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(res.memo, memo);
        // Nothing of an earlier star is shown beside the new inputs.
        EXPECT_EQ(res.teff, "");
        EXPECT_EQ(res.estimatedtype, "");
    }
    // Blanks, a "+" and a flag around a number, an exponent and the Unicode minus are
    // read as the number.
    starinfo star;
    const auto res = calculatestar(star, page(" 7.4 ", "2.9e-1", "+0.16", "0.45:", "2.66*"),
                                   reductionsettings{});
    ASSERT_TRUE(res.reduced);
    EXPECT_EQ(star.v, 7.4f);
    EXPECT_EQ(star.by, 0.29f);
    EXPECT_EQ(star.c1, 0.45f);
    EXPECT_EQ(star.hbeta, 2.66f);
    calculatestar(star, page("7.4", "0.29", "0.16", "0.45", "2.66", "F5"), reductionsettings{});
    EXPECT_EQ(star.by, 0.29f);
    const auto neg = calculatestar(star,
                                   page("7.4",
                                        "\xE2\x88\x92"
                                        "0.05",
                                        "0.09", "0.5", "2.72"),
                                   reductionsettings{});
    ASSERT_TRUE(neg.reduced);
    EXPECT_EQ(star.by, -0.05f);
}

TEST(Calculate, LimitsAndTheHbetaEstimate) {
    starinfo star;
    // The limits line, then one line for each index that fails: its value and the
    // accepted range, or why no Hbeta stands in for a missing one.
    const std::string limits = "input value out of reasonable limits; ";
    const struct {
        interactiveinput in;
        std::vector<std::string> memo;
    } cases[] = {
        {page("7.4", "0.29", "0.16", "0.45", ""),
         {limits, "H\u03b2 missing and no spectral type to estimate it"}},
        {page("7.4", "0.29", "0.16", "0.45", "n/a"),
         {limits, "H\u03b2 'n/a' is not a number and no spectral type to estimate it"}},
        // A K type gives no estimate; an estimate outside 0 to 5 is not kept.
        {page("7.4", "0.29", "0.16", "0.45", "", "K5"),
         {limits,
          "H\u03b2 missing and the spectral type 'K5' gives no estimate (only B, A, F and G "
          "types do)"}},
        {page("7.4", "9", "0.16", "0.45", "", "A5"),
         {limits, "HBeta could not be estimated; ",
          "(b-y) = 9 is outside \u22120.2\u20261.4 (1.4 itself excluded)",
          "H\u03b2 missing and the estimate from the spectral type 'A5' lies outside 0\u20265"}},
        {page("7.4", "-0.5", "0.16", "0.45", "", "A5"),
         {limits, "HBeta could not be estimated; ",
          "(b-y) = \u22120.5 is outside \u22120.2\u20261.4 (1.4 itself excluded)",
          "H\u03b2 = 3.6237 is outside 2\u20263.5 (estimated from the spectral type 'A5')"}},
        // Every index outside its range, in the order V, (b-y), m1, c1, Hbeta. The bounds
        // are compared with the stored single values: -1.2 and 1.7 are stored beyond
        // theirs, and their lines show the stored digits.
        {page("20.5", "1.5", "1.7", "-2.1", "3.6"),
         {limits, "V = 20.5 is outside \u22122\u202620",
          "(b-y) = 1.5 is outside \u22120.2\u20261.4 (1.4 itself excluded)",
          "m1 = 1.7 is outside \u22121.2\u20261.6", "c1 = \u22122.1 is outside \u22122\u20261.7",
          "H\u03b2 = 3.6 is outside 2\u20263.5"}},
        {page("-2", "1.41", "-1.2", "1.7", "2"),
         {limits, "(b-y) = 1.41 is outside \u22120.2\u20261.4 (1.4 itself excluded)",
          "m1 = \u22121.20000005 is outside \u22121.2\u20261.6",
          "c1 = 1.70000005 is outside \u22122\u20261.7"}},
    };
    starinfo star2;
    for (const auto& c : cases) {
        const auto res = calculatestar(star2, c.in, reductionsettings{});
        EXPECT_FALSE(res.reduced);
        EXPECT_EQ(res.memo, c.memo);
    }
    interactiveresult res;

    // A5 with an empty Hbeta box: estimated, warning 2 shown, the box gets the estimate.
    res = calculatestar(star, page("5.8", "0.08", "0.2", "0.95", "", "A5"), reductionsettings{});
    ASSERT_TRUE(res.reduced);
    EXPECT_TRUE(contains(res.memo, "Hbeta estimated from spectral type; "));
    EXPECT_EQ(res.hbeta, "2.864");  // 3.06 - 1.221*0.08 - 0.104*0.95 = 2.86352
    EXPECT_EQ(res.memo.front(), "Working...");
    EXPECT_EQ(res.memo.back(), "Done ");
}

TEST(Calculate, ErrorsComeFromThePerturbedPasses) {
    starinfo star;
    // All stored errors 0: every pass reproduces the nominal one.
    interactiveinput zero = f5dwarf();
    zero.inputerrors = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    auto res = calculatestar(star, zero, reductionsettings{});
    ASSERT_TRUE(res.reduced);
    EXPECT_EQ(star.region, 4);
    for (float e : {star.errteff, star.errlogg, star.errfeh, star.errmv, star.erreby}) {
        EXPECT_EQ(e, 0.0f);
    }

    // With a parallax, Mv = V + 5 - 5 log(1000/plx) - Av follows V one to one: e(V) = 0.1
    // gives e(Mv) = 0.1 and nothing else.
    interactiveinput in = f5dwarf();
    in.parallax = "15.6";
    in.eparallax = "0.1";
    in.inputerrors = {0.1f, 0.0f, 0.0f, 0.0f, 0.0f};
    res = calculatestar(star, in, reductionsettings{});
    ASSERT_TRUE(res.reduced);
    EXPECT_NEAR(star.errmv, 0.1f, 2e-6);
    EXPECT_EQ(star.errteff, 0.0f);
    EXPECT_EQ(star.errlogg, 0.0f);
    EXPECT_EQ(star.errfeh, 0.0f);
    EXPECT_EQ(star.erreby, 0.0f);
    EXPECT_NEAR(star.r0, 1000.0f / 15.6f, 1e-3);
    EXPECT_EQ(res.errmv, "0.10");

    // Unknown errors (empty boxes): every result error that depends on them is NA, never
    // 0. The adopted E(b-y) of this unreddened star stays 0 whatever the indices do, so
    // its error is 0, as with known errors. Only e(V) unknown and no parallax: nothing
    // depends on V.
    res = calculatestar(star, f5dwarf(), reductionsettings{});
    ASSERT_TRUE(res.reduced);
    for (const std::string* e : {&res.errteff, &res.errlogg, &res.errfeh, &res.errmv})
        EXPECT_EQ(*e, "NA");
    EXPECT_EQ(res.erreby, "0.0000");
    EXPECT_NE(res.teff, "NA");
    in = f5dwarf();
    in.inputerrors = {novalue, 0.005f, 0.005f, 0.007f, 0.005f};
    res = calculatestar(star, in, reductionsettings{});
    for (const std::string* e : {&res.errteff, &res.errlogg, &res.errfeh, &res.erreby, &res.errmv})
        EXPECT_NE(*e, "NA");
    in.parallax = "15.6";
    in.eparallax = "0.1";
    res = calculatestar(star, in, reductionsettings{});
    EXPECT_EQ(res.errmv, "NA");
    EXPECT_NE(res.errteff, "NA");
}

// The parallax box and the box of its error: the parallax replaces Mv and r0 only with
// an error below 10 % of it; an empty or unreadable error is unknown, the parallax is not
// used and the messages say so (warning 30). With 1 mas and no error this F5 dwarf would
// otherwise get Mv = 7.4 + 5 - 15 = -2.6.
TEST(Calculate, AParallaxWithoutAKnownErrorIsNotUsed) {
    const std::string warning = "parallax without a known error -> not used for Mv and r0; ";
    starinfo star;
    const auto plain = calculatestar(star, f5dwarf(), reductionsettings{});
    ASSERT_TRUE(plain.reduced);
    ASSERT_FALSE(contains(plain.memo, warning)) << "no parallax, no warning";
    const struct {
        const char *parallax, *eparallax;
        bool used;
    } cases[] = {{"15.6", "0.1", true}, {"15.6", "0", true},  {"15.6", "1.6", false},
                 {"15.6", "", false},   {"15.6", "x", false}, {"15.6", "0,1", false},
                 {"1", "", false},      {"1", " ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parallax) + " +- '" + c.eparallax + "'");
        interactiveinput in = f5dwarf();
        in.parallax = c.parallax;
        in.eparallax = c.eparallax;
        const auto res = calculatestar(star, in, reductionsettings{});
        ASSERT_TRUE(res.reduced);
        const bool unknown = readnumericfield(c.eparallax).kind != fieldkind::number;
        EXPECT_EQ(contains(res.memo, warning), unknown);
        if (c.used) {
            EXPECT_EQ(res.r0, fixedformat(1000.0f / 15.6f, 4, 0));
        } else {
            EXPECT_EQ(res.mv, plain.mv);
            EXPECT_EQ(res.r0, plain.r0);
        }
    }
}

// A negative error, of an index or of the parallax, is refused with one line for each:
// no reduction, no result of an earlier star.
TEST(Calculate, NegativeErrorsAreRefused) {
    starinfo star;
    interactiveinput in = f5dwarf();
    in.inputerrors = {0.01f, -0.005f, 0.005f, 0.007f, -0.25f};
    auto res = calculatestar(star, in, reductionsettings{});
    EXPECT_FALSE(res.reduced);
    EXPECT_EQ(res.memo, (std::vector<std::string>{
                            "error of b-y -0.005 is negative (an error is 0 or more)",
                            "error of HBeta -0.25 is negative (an error is 0 or more)"}));
    EXPECT_TRUE(res.teff.empty());
    EXPECT_TRUE(res.estimatedtype.empty());
    in = f5dwarf();
    in.parallax = "15.6";
    in.eparallax = "-0.1";
    res = calculatestar(star, in, reductionsettings{});
    EXPECT_FALSE(res.reduced);
    EXPECT_EQ(
        res.memo,
        (std::vector<std::string>{"error of parallax -0.1 is negative (an error is 0 or more)"}));
    in.eparallax = "0";
    in.inputerrors = {-0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(calculatestar(star, in, reductionsettings{}).reduced) << "-0 is 0";
}

// The region is decided once on the unperturbed star, so that ticking Error Calculation
// changes no main value: Vega, photometrically A0-A3, is moved to B0-A0 by the recheck
// and dereddened there in both cases.
TEST(Calculate, MainValuesDoNotDependOnErrorCalculation) {
    const interactiveinput stars[] = {
        page("0.03", "0.004", "0.157", "1.089", "2.903", "A0V"),  // Vega
        page("6.12", "-0.05", "0.09", "0.5", "2.72"),             // B5 dwarf
        page("5.8", "0.08", "0.2", "0.95", "2.84"),               // A5 dwarf
        f5dwarf(),
        page("8.2", "0.41", "0.22", "0.35", "2.59"),  // G dwarf
        page("6.0", "0.32", "0.1", "1.3", "2.64"),    // F5 supergiant
    };
    for (const auto& base : stars) {
        for (int item = calmoon; item <= calcastelli; ++item) {
            interactiveinput in = base;
            in.inputerrors = {0.01f, 0.005f, 0.005f, 0.007f, 0.005f};
            reductionsettings set;
            set.calibchoice = item;
            starinfo plain, witherrors;
            const auto a = calculatestar(plain, in, set);
            set.errorcalc = true;
            const auto b = calculatestar(witherrors, in, set);
            ASSERT_TRUE(a.reduced && b.reduced);
            const std::string what = in.v + " item " + std::to_string(item);
            EXPECT_EQ(plain.region, witherrors.region) << what;
            for (auto field :
                 {&interactiveresult::teff, &interactiveresult::logg, &interactiveresult::eby,
                  &interactiveresult::mv, &interactiveresult::feh, &interactiveresult::by0,
                  &interactiveresult::m0, &interactiveresult::c0, &interactiveresult::bolcor,
                  &interactiveresult::r0, &interactiveresult::errteff, &interactiveresult::errmv}) {
                EXPECT_EQ(a.*field, b.*field) << what;
            }
        }
    }
    starinfo vega;
    calculatestar(vega, stars[0], reductionsettings{});
    EXPECT_EQ(vega.region, msb0a0);
    starinfo direct;
    direct.by = 0.004f;
    direct.m1 = 0.157f;
    direct.c1 = 1.089f;
    direct.hbeta = 2.903f;
    direct.v = 0.03f;
    direct.region = msb0a0;
    deredmainsequence(direct, reductionsettings{});
    EXPECT_EQ(vega.eby, direct.eby);
    EXPECT_EQ(vega.c0, direct.c0);
}

TEST(Calculate, DisplayFormatsAndClosingLines) {
    starinfo star;
    const auto res = calculatestar(star, f5dwarf(), reductionsettings{});
    ASSERT_TRUE(res.reduced);
    EXPECT_EQ(res.teff, fixedformat(star.teff, 4, 0));
    EXPECT_EQ(res.logg, fixedformat(star.logg, 4, 4));
    EXPECT_EQ(res.by0, "0.290");  // (b-y)0 of an unreddened star
    EXPECT_EQ(res.estimatedtype.substr(0, 3), "MS ");
    const std::vector<std::string> tail(res.memo.end() - 4, res.memo.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Dereddening: MS F0-G2", "4", "4", "Done "}));
}

TEST(Calculate, InputSpectralTypeSkipsTheRecheck) {
    starinfo star;
    reductionsettings set;
    set.useinputsptyp = true;
    const auto res = calculatestar(star, page("7.4", "0.29", "0.16", "0.45", "2.66", "F5V"), set);
    ASSERT_TRUE(res.reduced);
    const std::vector<std::string> tail(res.memo.end() - 4, res.memo.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"4", "0", "Region of dereddening is uncairtain", "Done "}));

    // A type of another region: the memo says so and the type's region is used.
    const auto other = calculatestar(star, page("7.4", "0.29", "0.16", "0.45", "2.66", "G5V"), set);
    EXPECT_TRUE(contains(other.memo,
                         "Spectaltype and HBeta are not belonging to the same region -> using "
                         "given Spectraltype for dereddening"));
    EXPECT_EQ(star.region, 5);
}

TEST(Calculate, EveryCalibrationItemRunsInItsRegions) {
    // A region-5 star: Moon 1985, Ribas 1997 and Balona 1994 compute nothing there, so
    // Teff and log g are those of the G-dwarf dereddening (Olsen 1984); uvbybeta and
    // Castelli give their own.
    const interactiveinput g = page("8.2", "0.41", "0.22", "0.35", "2.59");
    starinfo ref;
    reductionsettings moon;
    moon.calibchoice = calmoon;
    calculatestar(ref, g, moon);
    ASSERT_EQ(ref.region, 5);
    for (int item : {calbalona, calribas}) {
        starinfo star;
        reductionsettings set;
        set.calibchoice = item;
        const auto res = calculatestar(star, g, set);
        ASSERT_TRUE(res.reduced) << item;
        EXPECT_EQ(star.teff, ref.teff) << item;
        EXPECT_EQ(star.mv, ref.mv) << item;
        EXPECT_EQ(star.feh, ref.feh) << item;
    }
    for (int item : {caluvbybeta, calcastelli}) {
        starinfo star;
        reductionsettings set;
        set.calibchoice = item;
        calculatestar(star, g, set);
        EXPECT_GT(star.teff, 4500.0f) << item;
        EXPECT_LT(star.teff, 7000.0f) << item;
        EXPECT_EQ(star.mv, ref.mv) << item;
    }
}

TEST(Calculate, TeffRecheckRestartsInTheNewRegionOnce) {
    // With the Teff recheck and the input type: a typed F0 puts a G dwarf in region 4;
    // its Teff points to a G type, the reduction restarts in region 5.
    starinfo star;
    reductionsettings set;
    set.teffrecheck = true;
    set.useinputsptyp = true;
    set.calibchoice = calcastelli;
    const interactiveinput g = page("8.2", "0.41", "0.22", "0.35", "2.59", "F0");
    const auto res = calculatestar(star, g, set);
    ASSERT_TRUE(res.reduced);
    EXPECT_EQ(std::count(res.memo.begin(), res.memo.end(),
                         "Region derived from Teff differs from photometric region -> "
                         "recalculating..."),
              1);
    EXPECT_EQ(star.region, 5);
    EXPECT_EQ(res.sptype.substr(0, 1), "G");
    EXPECT_EQ(res.estimatedtype, "MS " + res.sptype);

    // Without the input type the region keeps coming from the photometry: the restart
    // ends when a region repeats, instead of running for ever.
    set.useinputsptyp = false;
    // An F9 dwarf of region 4 whose Teff gives a G type: one restart, then the
    // photometric region 4 again, and the reduction stops there.
    const interactiveinput f9 = page("8.0", "0.38", "0.19", "0.36", "2.62");
    starinfo probe;
    reductionsettings plain = set;
    plain.teffrecheck = false;
    calculatestar(probe, f9, plain);
    ASSERT_EQ(probe.region, 4);
    ASSERT_EQ(probe.sptyp.sptype.substr(0, 1), "G") << "the fixture must point to region 5";
    const auto again = calculatestar(star, f9, set);
    EXPECT_TRUE(again.reduced);
    EXPECT_TRUE(contains(again.memo,
                         "Region derived from Teff was tried before -> keeping the "
                         "last reduction"));
    EXPECT_EQ(again.memo.back(), "Done ");
}

TEST(Calculate, StrangeInputsNeverHangOrLeaveInfinities) {
    const char* values[] = {"1e30", "-1e30", "1e-30", "0", "20", "-0.2", "1.39"};
    for (const char* x : values) {
        for (int item = 0; item <= 4; ++item) {
            starinfo star;
            reductionsettings set;
            set.calibchoice = item;
            interactiveinput in = page("8", x, "0.2", "0.4", "2.7");
            in.inputerrors = {0.01f, 0.01f, 0.01f, 0.01f, 0.01f};
            const auto res = calculatestar(star, in, set);
            for (const std::string* b :
                 {&res.teff, &res.errteff, &res.logg, &res.errlogg, &res.eby, &res.erreby, &res.mv,
                  &res.errmv, &res.feh, &res.errfeh, &res.by0, &res.m0, &res.c0, &res.dm0, &res.dc0,
                  &res.bolcor, &res.r0, &res.mass, &res.radius}) {
                EXPECT_EQ(b->find("inf"), std::string::npos) << x << " " << item;
                EXPECT_EQ(b->find("nan"), std::string::npos) << x << " " << item;
            }
        }
    }
}

namespace {

// Every text a calculation shows but its Messages.
std::vector<std::string> shown(const interactiveresult& r) {
    return {r.teff, r.errteff, r.logg,   r.errlogg, r.eby,    r.erreby,       r.mv,  r.errmv,
            r.feh,  r.errfeh,  r.by0,    r.m0,      r.c0,     r.dm0,          r.dc0, r.bolcor,
            r.r0,   r.mass,    r.radius, r.hbeta,   r.sptype, r.estimatedtype};
}

// The calculation of a star with the Teff recheck, and the calculation of the same star
// typed in with the type the recheck ended with and "use input SPTyp".
struct recheckpair {
    interactiveresult recheck, direct;
    bool keptlast = false;  // the recheck stopped at a region it had tried before
};

recheckpair recheckanddirect(interactiveinput in, int item) {
    reductionsettings set;
    set.calibchoice = item;
    set.teffrecheck = true;
    set.useinputsptyp = true;  // as the window ticks it with the recheck
    recheckpair p;
    starinfo star;
    p.recheck = calculatestar(star, in, set);
    p.keptlast = contains(p.recheck.memo,
                          "Region derived from Teff was tried before -> keeping the last "
                          "reduction");
    in.sptype = p.recheck.sptype;
    set.teffrecheck = false;
    starinfo again;
    p.direct = calculatestar(again, in, set);
    return p;
}

}  // namespace

// A restart of the Teff recheck begins from the star as typed, with the type estimated
// from Teff: nothing of the reduction in the first region is shown.
TEST(Calculate, TeffRecheckShowsTheReductionWithItsFinalType) {
    interactiveinput r368 = page("4.389", "0.1828", "0.5075", "0.4935", "2.5867");
    r368.inputerrors = {0.02f, 0.0f, 0.01f, 0.0f, 0.02f};
    for (int item : {calribas, calbalona}) {
        SCOPED_TRACE(item);
        const recheckpair p = recheckanddirect(r368, item);
        ASSERT_TRUE(p.recheck.reduced);
        EXPECT_EQ(p.recheck.sptype.substr(0, 1), "B");
        EXPECT_EQ(p.recheck.estimatedtype, "MS " + p.recheck.sptype);
        // Region 1, where Ribas 1997 gives this star nothing: no Teff, log g, mass or
        // radius, and no dc0.
        for (const std::string* text : {&p.recheck.teff, &p.recheck.logg, &p.recheck.mass,
                                        &p.recheck.radius, &p.recheck.dc0}) {
            EXPECT_EQ(*text, "NA");
        }
        EXPECT_EQ(shown(p.recheck), shown(p.direct));
    }
    // From region 5 to region 1, where an emission-line star has no Mv and no distance.
    const recheckpair x89 =
        recheckanddirect(page("10.518", "0.0219", "0.4517", "0.8578", "2.4719"), calmoon);
    EXPECT_EQ(x89.recheck.estimatedtype, "MS B9");
    EXPECT_EQ(x89.recheck.mv, "NA");
    EXPECT_EQ(x89.recheck.r0, "NA");
    EXPECT_EQ(shown(x89.recheck), shown(x89.direct));

    // Random stars around every region, some reddened, with every calibration item.
    std::mt19937 rnd(41);
    auto uniform = [&rnd](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rnd);
    };
    const double typical[][4] = {{-0.05, 0.09, 0.50, 2.72}, {0.004, 0.157, 1.089, 2.903},
                                 {0.08, 0.20, 0.95, 2.84},  {0.21, 0.17, 0.62, 2.70},
                                 {0.29, 0.16, 0.45, 2.66},  {0.41, 0.22, 0.35, 2.59},
                                 {0.52, 0.42, 0.30, 2.54},  {0.20, 0.08, 1.30, 2.68},
                                 {0.42, 0.18, 0.90, 2.62},  {0.05, 0.0, 0.15, 2.58}};
    int restarted = 0;
    for (int i = 0; i < 250; ++i) {
        const double* t = typical[i % std::size(typical)];
        const double e = uniform(0.0, 0.2);
        auto text = [](double x) { return std::to_string(x); };
        interactiveinput in =
            page(text(uniform(3.0, 11.0)).c_str(), text(t[0] + e + uniform(-0.05, 0.05)).c_str(),
                 text(t[1] - 0.33 * e + uniform(-0.03, 0.03)).c_str(),
                 text(t[2] + 0.19 * e + uniform(-0.08, 0.08)).c_str(),
                 text(t[3] + uniform(-0.03, 0.03)).c_str());
        for (float& err : in.inputerrors) err = static_cast<float>(uniform(0.003, 0.02));
        const recheckpair p = recheckanddirect(in, i % 5);
        if (!p.recheck.reduced || p.keptlast) continue;
        if (p.recheck.sptype != in.sptype) ++restarted;
        EXPECT_EQ(shown(p.recheck), shown(p.direct))
            << in.by << " " << in.m1 << " " << in.c1 << " " << in.hbeta << " item " << i % 5;
    }
    EXPECT_GE(restarted, 20) << "the fixture must restart stars in other regions";
}

// The two caches of a long run on its threads, the pinned calibration tables (tablepin)
// and the memo of a star's pure calls (starmemoscope), change no result: every star
// reduced with either, or both, gives the record, the result line and the messages of
// the reduction without them, in every calibration item and with the error passes.
TEST(Calculate, ResultsDoNotDependOnTheRunCaches) {
    interactiveinput stars[] = {
        page("0.03", "0.004", "0.157", "1.089", "2.903", "A0V"),  // Vega
        page("6.12", "-0.05", "0.09", "0.5", "2.72"),             // B5 dwarf
        page("5.8", "0.08", "0.2", "0.95", "2.84"),               // A5 dwarf
        f5dwarf(),
        page("8.2", "0.41", "0.22", "0.35", "2.59"),           // G dwarf
        page("6.0", "0.32", "0.1", "1.3", "2.64"),             // F5 supergiant
        page("5.0", "0.25", "-0.08", "0.05", "2.55", "B1Ia"),  // reddened B supergiant
    };
    const pinnedtables pinned(
        std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
    for (auto& base : stars) {
        base.inputerrors = {0.01f, 0.005f, 0.005f, 0.007f, 0.005f};
        for (int item = calmoon; item <= calcastelli; ++item) {
            reductionsettings set;
            set.calibchoice = item;
            set.errorcalc = true;
            set.useinputsptyp = !base.sptype.empty();
            auto reduce = [&](bool pin, bool memo) {
                std::optional<tablepin> p;
                if (pin) p.emplace(pinned);
                std::optional<starmemoscope> m;
                if (memo) m.emplace();
                starinfo star;
                const interactiveresult r = calculatestar(star, base, set);
                std::string all;
                appendstarline(all, star, dateiinfo{});
                for (const std::string& line : r.memo) all += "\n" + line;
                return all;
            };
            const std::string plain = reduce(false, false);
            const std::string what = base.v + " item " + std::to_string(item);
            EXPECT_EQ(reduce(true, false), plain) << what << ", tables pinned";
            EXPECT_EQ(reduce(false, true), plain) << what << ", calls kept";
            EXPECT_EQ(reduce(true, true), plain) << what << ", both";
        }
    }
}

// The Johnson tab's Interactive Input page: "Calculate" with its stops, messages and
// display, the colour boxes shown, and the last star of a file run.
#include <gtest/gtest.h>

#include "johnson-geneva/quorvelkestUnit2.h"

using namespace quorvel;

namespace {

using strings = std::vector<std::string>;
const std::optional<std::string> emptied = "";  // a stop empties the result boxes

constexpr ubvboxes bvonly = {true, false, false, false, false, false};
constexpr ubvboxes vionly = {false, false, true, false, false, false};
constexpr ubvboxes vkonly = {false, false, false, false, false, true};

constexpr ubvsettings besseldwarf{calbessel1998, false};
constexpr ubvsettings besselgiant{calbessel1998, true};
constexpr ubvsettings ramirezdwarf{calramirez2005, false};
constexpr ubvsettings ramirezgiant{calramirez2005, true};

// Box texts in the order B-V, V-R, V-I, V-J, V-H, V-K.
ubvinput boxes(std::array<std::string, ubvcolourcount> colours, ubvboxes visible = allubvboxes,
               std::string feh = "") {
    ubvinput in;
    in.colours = std::move(colours);
    in.visible = visible;
    in.feh = std::move(feh);
    return in;
}

}  // namespace

TEST(JohnsonTab, CalculateStopsMessagesAndBoxes) {
    const strings done = {"Working...", "Done"};
    // The messages of a colour outside its relation's range: named, then said where, and
    // (bounds) a Teff the physical bounds made no value.
    const auto leftout = [](const char* colours, const std::string& where,
                            const std::string& bounds = "") {
        strings memo = {
            "Working...",
            std::string("left out of Teff (combined), outside the published range: ") + colours,
            where};
        if (!bounds.empty()) memo.push_back(bounds);
        memo.emplace_back("Done");
        return memo;
    };
    const std::string bessel = " of the Bessel 1998 relation";
    // The page's message, then the colour's value and the limits.
    const auto limits = [](const std::string& detail) {
        return strings{"input value out of reasonable limits; ", detail};
    };
    struct {
        const char* what;
        ubvsettings settings;
        ubvinput input;
        strings memo;
        std::optional<std::string> teff, logg, radius, sptype;
    } const cases[] = {
        // clang-format off
        {"Bessel dwarf, the Sun's B-V", besseldwarf, boxes({"0.65", "", "", "", "", ""}, bvonly),
         done, "5743", "4.4335", "0.9432", "G5"},
        {"B-V at its upper bound", besseldwarf, boxes({"2.0", "", "", "", "", ""}, bvonly),
         leftout("B-V", "Teff(B-V) out of calibration range: B-V = 2.000 lies 0.600 above the "
                        "range 0.00 to 1.40" + bessel),
         "4119", "4.1252", "0.1652", "K7"},
        // The polynomial's 467 537 K lies beyond the physical bounds: no Teff, and the
        // record's earlier type is shown again; log g and radius stay inside theirs.
        {"B-V at its lower bound", besseldwarf, boxes({"-0.5", "", "", "", "", ""}, bvonly),
         leftout("B-V", "Teff(B-V) out of calibration range: B-V = -0.500 lies 0.500 below the "
                        "range 0.00 to 1.40" + bessel,
                 "Teff(B-V) = 467537 K lies outside the physical bounds 2500 to 60000 K: no value"),
         "NA", "2.6445", "87.1838", "earlier"},
        {"B-V above 2", besseldwarf, boxes({"2.01", "", "", "", "", ""}, bvonly),
         limits("B-V = 2.01 is outside -0.5\u20262.0"), emptied, emptied, emptied, emptied},
        {"V-I 1.0", besseldwarf, boxes({"", "", "1.0", "", "", ""}, vionly), done, "4846", "NA",
         "NA", "K2"},
        {"V-I -0.998", besseldwarf, boxes({"", "", "-0.998", "", "", ""}, vionly),
         leftout("V-I", "Teff(V-I) out of calibration range: V-I = -0.998 lies 0.998 below the "
                        "range 0.00 to 1.30" + bessel,
                 "Teff(V-I) = 216397 K lies outside the physical bounds 2500 to 60000 K: no value"),
         "NA", "NA", "NA", "earlier"},
        // The single-precision value lies just beyond the bound: its digits say so.
        {"V-I typed as -0.999", besseldwarf, boxes({"", "", "-0.999", "", "", ""}, vionly),
         limits("V-I = -0.999000013 is outside -0.999\u20261.001"), emptied, emptied, emptied,
         emptied},
        {"V-I typed as 1.001", besseldwarf, boxes({"", "", "1.001", "", "", ""}, vionly),
         limits("V-I = 1.00100005 is outside -0.999\u20261.001"), emptied, emptied, emptied,
         emptied},
        // The type follows the combined Teff, here that of V-K alone.
        {"Bessel giant, V-K 2.5", besselgiant, boxes({"", "", "", "", "", "2.5"}, vkonly), done,
         "4614", "NA", "NA", "K4"},
        {"V-K 1.5 excluded", besselgiant, boxes({"", "", "", "", "", "1.5"}, vkonly),
         limits("V-K = 1.5 is outside 1.5\u202610 (both excluded)"), emptied, emptied, emptied,
         emptied},
        {"V-K 10 excluded", besselgiant, boxes({"", "", "", "", "", "10"}, vkonly),
         limits("V-K = 10 is outside 1.5\u202610 (both excluded)"), emptied, emptied, emptied,
         emptied},
        {"visible B-V not a number", besseldwarf, boxes({"abc", "", "", "", "", ""}, bvonly),
         {"no B-V given", "B-V 'abc' is not a number"}, emptied, emptied, emptied, emptied},
        {"visible V-I not a number", besseldwarf, boxes({"", "", "0,7", "", "", ""}, vionly),
         {"no V-I given", "V-I '0,7' is not a number"}, emptied, emptied, emptied, emptied},
        {"visible V-K empty, a hidden colour typed", besselgiant,
         boxes({"", "0.4", "", "", "", ""}, vkonly), {"no V-K given"}, emptied, emptied, emptied, emptied},
        {"Bessel checks B-V first", besseldwarf, boxes({"", "", "0.7", "", "", ""}),
         {"no B-V given"}, emptied, emptied, emptied, emptied},
        {"nothing typed but [Fe/H]", ramirezdwarf, boxes({"", "", "", "", "", ""}, allubvboxes, "-1"),
         {"no values given"}, emptied, emptied, emptied, emptied},
        {"Ramirez dwarf, B-V and V-K", ramirezdwarf, boxes({"0.65", "", "", "", "", "1.5"}),
         {"Working...", "calculated from B-V", "calculated from V-K", "Done"}, "5760", "NA", "NA",
         "G5"},  // the type of the combined 5737 K; the Teff box shows the last colour
        {"Ramirez metal-poor dwarf", ramirezdwarf, boxes({"0.65", "", "", "", "", ""}, allubvboxes, "-1"),
         {"Working...", "calculated from B-V", "Done"}, "5338", "NA", "NA", "G9"},
        // No B-V: the type of the V-I temperature, not of B-V = 0 (10076 K, A0).
        {"Ramirez without B-V", ramirezdwarf, boxes({"", "", "0.92", "", "", ""}),
         {"Working...", "calculated from V-I", "Done"}, "4984", "NA", "NA", "K1"},
        {"Ramirez giant", ramirezgiant, boxes({"1.0", "", "", "", "", ""}),
         {"Working...", "calculated from B-V", "Done"}, "4814", "NA", "NA", "K2"},
        {"Ramirez takes no range check", ramirezdwarf, boxes({"", "", "", "", "", "12"}),
         {"Working...", "calculated from V-K",
          "left out of Teff (combined), outside the published range: V-K",
          "Teff(V-K) out of calibration range: V-K = 12.000 lies 8.640 above the range 0.896 to "
          "3.360 of the Ramirez 2005 dwarf relation for -0.5 < [Fe/H] <= +0.5", "Done"},
         "3959", "NA", "NA", "K9"},
        // clang-format on
    };
    for (const auto& c : cases) {
        starUBVinfo star;
        star.sptyp.sptype = "earlier";
        const ubvresult r = calculatestarubv(star, c.input, c.settings);
        EXPECT_EQ(r.memo, c.memo) << c.what;
        EXPECT_EQ(r.calculated, c.memo.back() == "Done") << c.what;
        EXPECT_EQ(r.teff, c.teff) << c.what;
        EXPECT_EQ(r.logg, c.logg) << c.what;
        EXPECT_EQ(r.radius, c.radius) << c.what;
        EXPECT_EQ(r.sptype, c.sptype) << c.what;
        if (!r.calculated) {
            EXPECT_EQ(r.teffcombined, emptied) << c.what;
            EXPECT_EQ(r.eteffcombined, emptied) << c.what;
        }
    }
}

TEST(JohnsonTab, CalculateKeepsTheTypeAndSetsTheRecord) {
    starUBVinfo star;
    const ubvinput sun = boxes({"0.65", "", "", "", "", ""});
    EXPECT_EQ(calculatestarubv(star, sun, ramirezdwarf).sptype, "G6");
    // 3002 K lies below the scale: the previous type is shown again.
    const ubvresult cool = calculatestarubv(star, boxes({"2.5", "", "", "", "", ""}), ramirezdwarf);
    EXPECT_EQ(cool.teff, "3002");
    EXPECT_EQ(cool.sptype, "G6");

    // The record: colours read from every box, hidden ones included; empty boxes have no
    // value.
    const ubvinput hidden = boxes({"0.65", "0.4", "", "", "", "2.5"}, bvonly, "-0.5");
    calculatestarubv(star, hidden, besseldwarf);
    EXPECT_EQ(star.calibration, calbessel1998);
    EXPECT_EQ(star.giant, 0);
    EXPECT_EQ(star.vr, 0.4f);
    EXPECT_EQ(star.vk, 2.5f);
    EXPECT_EQ(star.vi, novalue);
    EXPECT_EQ(star.teffvi, novalue);
    EXPECT_EQ(star.feh, -0.5f);
    EXPECT_NEAR(star.teffvk, 4613.85, 0.01) << "Bessel evaluates every relation";

    // V-I shown: teff takes the V-I temperature for the type.
    calculatestarubv(star, boxes({"", "", "0.7", "", "", ""}, vionly), besseldwarf);
    EXPECT_EQ(star.teff, star.teffvi);

    // No calibration selected: the record keeps its calibration, no box changes.
    star.calibration = calramirez2005;
    const ubvresult none = calculatestarubv(star, sun, {-1, true});
    EXPECT_EQ(star.calibration, calramirez2005);
    EXPECT_EQ(star.giant, 1);
    EXPECT_EQ(none.memo, (strings{"Working...", "Done"}));
    EXPECT_FALSE(none.teff || none.logg || none.radius || none.sptype);
}

// E(B-V), the combined Teff of the colours given, and what a box that is not a number
// gives.
TEST(JohnsonTab, ReddeningAndTheCombinedTemperature) {
    // A G2 dwarf (Pecaut & Mamajek 2013) seen through E(B-V) = 0.2: B-V 0.85, V-K 2.116.
    ubvinput in = boxes({"0.85", "", "", "", "", "2.116"});
    in.ebv = "0.2";
    starUBVinfo star;
    ubvresult r = calculatestarubv(star, in, ramirezdwarf);
    EXPECT_EQ(r.memo,
              (strings{"Working...", "calculated from B-V", "calculated from V-K", "Done"}));
    EXPECT_NEAR(star.colour0[colourbv], 0.65, 1e-6);
    EXPECT_NEAR(star.colour0[colourvk], 1.564, 1e-4);
    EXPECT_EQ(r.teff, "5666") << "the V-K temperature of the dereddened colour";
    // (5665 K / 88 K and 5666 K / 50 K) combine to 5666 +- 61 K: sqrt(2 / (1/88^2 + 1/50^2)).
    EXPECT_EQ(r.teffcombined, "5666");
    EXPECT_EQ(r.eteffcombined, "  61");
    EXPECT_EQ(r.sptype, "G6");

    // Without E(B-V) the same colours give a cooler star.
    in.ebv = "";
    r = calculatestarubv(star, in, ramirezdwarf);
    EXPECT_LT(std::stoi(*r.teffcombined), 5100);

    // An E(B-V) box with digits but not one number stops, and empties the boxes.
    in.ebv = "0,2";
    r = calculatestarubv(star, in, ramirezdwarf);
    EXPECT_EQ(r.memo, strings{"E(B-V) is not a number"});
    EXPECT_EQ(r.teff, std::string());
    EXPECT_EQ(r.teffcombined, std::string());

    // Bessel 1998: the limits apply to the dereddened colour; B-V 2.2 with E(B-V) 0.3 is
    // 1.9 and is taken.
    ubvinput bessel = boxes({"2.2", "", "", "", "", ""}, bvonly);
    EXPECT_EQ(
        calculatestarubv(star, bessel, besseldwarf).memo,
        (strings{"input value out of reasonable limits; ", "B-V = 2.2 is outside -0.5\u20262.0"}));
    bessel.ebv = "0.3";
    EXPECT_TRUE(calculatestarubv(star, bessel, besseldwarf).calculated);

    // A Ramirez colour box that is not a number gives "NA", never a temperature of 0.
    r = calculatestarubv(star, boxes({"0,65", "", "", "", "", ""}), ramirezdwarf);
    EXPECT_EQ(r.teff, "NA");
    EXPECT_EQ(r.teffcombined, "NA");
    EXPECT_EQ(r.eteffcombined, "NA");
    // The Unicode minus sign and an exponent are read as written.
    r = calculatestarubv(star,
                         boxes({"6.5e-1", "", "", "", "", ""}, allubvboxes,
                               "\xE2\x88\x92"
                               "1"),
                         ramirezdwarf);
    EXPECT_EQ(r.teff, "5338");
}

TEST(JohnsonTab, ColourBoxesShown) {
    const ubvboxes bvvi = {true, false, true, false, false, false};
    const ubvboxes bvonlyshown = bvonly;
    struct {
        const char* what;
        ubvsettings settings;
        bool calibrationclick;
        std::string bv, vi;
        ubvboxes before, after;
    } const cases[] = {
        {"Ramirez shows all", ramirezdwarf, true, "0.6", "", vkonly, allubvboxes},
        {"Bessel giant: V-K alone", besselgiant, false, "0.6", "0.7", allubvboxes, vkonly},
        {"Bessel dwarf, both empty", besseldwarf, true, "", "", allubvboxes, bvvi},
        {"B-V typed", besseldwarf, false, "0.65", "", allubvboxes, bvonlyshown},
        {"V-I typed alone still hides V-I", besseldwarf, false, "", "0.7", allubvboxes,
         bvonlyshown},
        {"both typed: B-V and V-I as before", besseldwarf, false, "0.65", "0.7", vionly, vionly},
        {"a zero B-V counts after a Calibration click", besseldwarf, true, "0", "0.7", vionly,
         bvonlyshown},
        {"... but not after a Star click", besseldwarf, false, "0", "0.7", vionly, vionly},
        {"letters in both fail at the first character", besseldwarf, false, "x", "y", vkonly, bvvi},
        {"no calibration selected", {-1, false}, true, "", "", vkonly, vkonly},
    };
    for (const auto& c : cases) {
        const ubvinput in = boxes({c.bv, "", c.vi, "", "", ""}, c.before);
        EXPECT_EQ(ubvgroupclick(c.before, in, c.settings, c.calibrationclick), c.after) << c.what;
    }

    // Key released: with Bessel 1998 a filled B-V, V-I or V-K box hides the other two.
    const ubvboxes bvvivk = {true, false, true, false, false, true};
    EXPECT_EQ(ubvkeyup(bvvivk, colourbv, "0", calbessel1998), bvonlyshown);
    EXPECT_EQ(ubvkeyup(bvonlyshown, colourbv, "", calbessel1998), bvvivk);
    EXPECT_EQ(ubvkeyup(bvvivk, colourvk, "2", calbessel1998), vkonly);
    EXPECT_EQ(ubvkeyup(allubvboxes, colourbv, "0.6", calramirez2005), allubvboxes);
    EXPECT_EQ(ubvkeyup(allubvboxes, colourvr, "0.4", calbessel1998), allubvboxes);
}

TEST(JohnsonTab, LastStarOfAFileRun) {
    starUBVinfo star;
    star.calibration = calbessel1998;
    star.bv = 0.65f;
    star.vi = 0.7f;
    star.vk = 2.5f;
    calcubv(star);

    ubvresult r = showlaststarubv(star, boxes({"0.65", "", "", "", "", ""}, bvonly), calbessel1998);
    EXPECT_EQ(r.memo, (strings{"B-V", "Done"}));
    EXPECT_EQ(r.teff, "5743");
    EXPECT_EQ(r.sptype, "G5");

    r = showlaststarubv(star,
                        boxes({"", "", "", "", "", ""}, {true, false, true, false, false, true}),
                        calbessel1998);
    EXPECT_EQ(r.memo, (strings{"B-V", "V-I", "Done"}));
    EXPECT_EQ(r.teff, "4614") << "V-K shown last overwrites the Teff box";
    EXPECT_EQ(r.logg, "NA");
    EXPECT_EQ(r.sptype, "G5") << "type of the V-I temperature, 5739 K";

    // Ramirez 2005 on the page: by the boxes that hold text.
    star.calibration = calramirez2005;
    star.feh = 0.0f;
    calcubv(star);
    r = showlaststarubv(star, boxes({"x", "", "", "", "", "y"}), calramirez2005);
    EXPECT_EQ(r.memo, (strings{"calculated from B-V", "calculated from V-K", "Done"}));
    EXPECT_EQ(r.teff, "4650");
    EXPECT_EQ(r.sptype, "G6");
}

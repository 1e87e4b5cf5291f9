#include "johnson-geneva/johnsontab.h"

#include "common/numbers.h"
#include "common/starfields.h"
#include "johnson-geneva/johnsoncalib.h"
#include "johnson-geneva/johnsoncombine.h"

namespace quorvel {

namespace {

// Number in a box, or nothing.
std::optional<float> boxnumber(const std::string& text) {
    if (const auto value = parsenumber(text)) return static_cast<float>(*value);
    return std::nullopt;
}

// The text fails to convert at its first character: it is empty, or no number can
// begin with that character.
bool failsatfirst(const std::string& text) {
    if (text.empty()) return true;
    const char c = text[0];
    const bool canbegin = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ' ';
    return !canbegin;
}

// A result box: fixed notation, at least four characters; "NA" for no value.
std::string shown(float value, int decimals) {
    return narule(fixedformat(value, 4, decimals));
}

// Stops a calculation at a message: the result boxes are emptied.
ubvresult& stopat(ubvresult& res, const char* message) {
    res.memo.emplace_back(message);
    for (auto* box :
         {&res.teff, &res.logg, &res.radius, &res.sptype, &res.teffcombined, &res.eteffcombined}) {
        *box = std::string();
    }
    return res;
}

// The combined Teff boxes, a message naming the colours left out, and the lines saying
// which relations were applied outside their ranges and which results the physical
// bounds made no value (of the colours offered).
void showcombined(starUBVinfo& star, unsigned offered, ubvresult& res) {
    res.teffcombined = shown(star.teffcombined, 0);
    res.eteffcombined = shown(star.eteffcombined, 0);
    if (star.outofrange != 0) {
        res.memo.push_back("left out of Teff (combined), outside the published range: " +
                           ubvcolourlist(star.outofrange));
    }
    for (std::string& line : ubvdomainmessages(star, offered)) res.memo.push_back(std::move(line));
    if (star.teffcombined != novalue) {
        sptypubv(star, star.teffcombined);
        res.sptype = star.sptyp.sptype;
    }
}

// The colour whose temperature gives the spectral type with Ramirez 2005: the first
// colour given, in the order of ubvcolour; none when no colour is given.
std::optional<int> firstgiven(const ubvinput& input) {
    for (int c = 0; c < ubvcolourcount; ++c) {
        if (!input.colours[static_cast<std::size_t>(c)].empty()) return c;
    }
    return std::nullopt;
}

// Result boxes and memo lines of a calculated star. lastfilestar: the Bessel 1998
// cases add the line of their colour. offered: the colours given.
void showresults(starUBVinfo& star, const ubvinput& input, int calibration, bool lastfilestar,
                 unsigned offered, ubvresult& res) {
    const auto visible = [&input](int c) { return input.visible[static_cast<std::size_t>(c)]; };
    if (calibration == calbessel1998) {
        if (visible(colourbv)) {
            sptypubv(star);
            res.teff = shown(star.teff, 0);
            res.logg = shown(star.logg, 4);
            res.radius = shown(star.radius, 4);
            res.sptype = star.sptyp.sptype;
            if (lastfilestar) res.memo.emplace_back("B-V");
        }
        if (visible(colourvi)) {
            star.teff = star.teffvi;
            sptypubv(star);
            res.teff = shown(star.teffvi, 0);
            res.logg = "NA";
            res.radius = "NA";
            res.sptype = star.sptyp.sptype;
            if (lastfilestar) res.memo.emplace_back("V-I");
        }
        if (visible(colourvk)) {
            res.teff = shown(star.teffvk, 0);
            res.logg = "NA";
            res.radius = "NA";
        }
    } else if (calibration == calramirez2005) {
        const auto first = firstgiven(input);
        sptypubv(star, first ? ubvtemperature(star, *first) : star.teff);
        for (int c = 0; c < ubvcolourcount; ++c) {
            if (input.colours[static_cast<std::size_t>(c)].empty()) continue;
            res.teff = shown(ubvtemperature(star, c), 0);
            res.memo.push_back(std::string("calculated from ") +
                               ubvcolournames[static_cast<std::size_t>(c)]);
        }
        res.logg = "NA";
        res.radius = "NA";
        res.sptype = star.sptyp.sptype;
    }
    if (calibration == calbessel1998 || calibration == calramirez2005) {
        showcombined(star, offered, res);
    }
}

}  // namespace

ubvboxes ubvgroupclick(const ubvboxes& visible, const ubvinput& input, const ubvsettings& settings,
                       bool calibrationclick) {
    ubvboxes boxes = visible;
    if (settings.calibration == calramirez2005) return allubvboxes;
    if (settings.calibration != calbessel1998) return boxes;
    if (settings.giant) {
        boxes.fill(false);
        boxes[colourvk] = true;
        return boxes;
    }
    boxes[colourvk] = boxes[colourvr] = boxes[colourvj] = boxes[colourvh] = false;
    const std::string& bvtext = input.colours[colourbv];
    const std::string& vitext = input.colours[colourvi];
    // Not a number, or (after a click in "Calibration") zero.
    const auto unusable = [calibrationclick](const std::string& text) {
        const auto value = boxnumber(text);
        return !value || (calibrationclick && *value == 0.0f);
    };
    if (unusable(bvtext) || unusable(vitext)) {
        boxes[colourbv] = true;
        boxes[colourvi] = false;
    }
    if (failsatfirst(bvtext) && failsatfirst(vitext)) {
        boxes[colourbv] = true;
        boxes[colourvi] = true;
    }
    return boxes;
}

ubvboxes ubvkeyup(const ubvboxes& visible, int colour, const std::string& text, int calibration) {
    ubvboxes boxes = visible;
    if (calibration != calbessel1998) return boxes;
    if (colour != colourbv && colour != colourvi && colour != colourvk) return boxes;
    for (int c : {colourbv, colourvi, colourvk}) {
        if (c != colour) boxes[static_cast<std::size_t>(c)] = text.empty();
    }
    return boxes;
}

ubvresult calculatestarubv(starUBVinfo& star, const ubvinput& in, const ubvsettings& settings) {
    ubvresult res;
    // 1. Reset of the colours and of the B-V results; the page's settings.
    for (int c = 0; c < ubvcolourcount; ++c) ubvcolourvalue(star, c) = novalue;
    star.feh = 0.0f;
    star.ebv = novalue;
    star.ebvunreadable = false;
    star.radius = novalue;
    star.logg = novalue;
    if (settings.calibration == calbessel1998 || settings.calibration == calramirez2005) {
        star.calibration = settings.calibration;
    }
    star.giant = settings.giant ? 1 : 0;

    // 2. Something to calculate from.
    bool anycolour = false;
    for (const auto& text : in.colours) anycolour = anycolour || !text.empty();
    if (!anycolour) return stopat(res, "no values given");

    // E(B-V): empty (or no digit) is none; digits that are not one number stop.
    const fieldvalue ebv = readnumericfield(in.ebv);
    if (ebv.kind == fieldkind::notanumber) return stopat(res, "E(B-V) is not a number");
    star.ebv = ebv.value;

    // 3. Bessel 1998: the visible colours must be numbers whose intrinsic colours lie
    // inside the limits.
    if (settings.calibration == calbessel1998) {
        // After the message line the page has always shown, a line that says what is
        // wrong: the colour's text, or its value and the limits (insidelimitsubv).
        const struct {
            int colour;
            const char* missing;
            const char* name;
            const char* low;
            const char* high;
            const char* note;
        } checks[] = {
            {colourbv, "no B-V given", "B-V", "-0.5", "2.0", ""},
            {colourvi, "no V-I given", "V-I", "-0.999", "1.001", ""},
            {colourvk, "no V-K given", "V-K", "1.5", "10", " (both excluded)"},
        };
        for (const auto& k : checks) {
            const auto i = static_cast<std::size_t>(k.colour);
            if (!in.visible[i]) continue;
            const fieldvalue value = readnumericfield(in.colours[i]);
            if (value.kind != fieldkind::number) {
                stopat(res, k.missing);
                // A box that holds something says what it holds.
                if (!trimmed(in.colours[i]).empty()) {
                    res.memo.push_back(std::string(k.name) + " '" + in.colours[i] +
                                       "' is not a number");
                }
                return res;
            }
            ubvcolourvalue(star, k.colour) = value.value;
            const float intrinsic = intrinsiccolourubv(star, k.colour);
            if (!insidelimitsubv(calbessel1998, k.colour, intrinsic)) {
                stopat(res, "input value out of reasonable limits; ");
                std::string line =
                    std::string(k.name) + " = " + digitsbesidebounds(value.value, k.low, k.high);
                if (intrinsic != value.value) {
                    line += " (intrinsic " + fixedformat(intrinsic, 0, 3) + ")";
                }
                res.memo.push_back(line + " is outside " + k.low + "\u2026" + k.high + k.note);
                return res;
            }
        }
    }

    // 4. Every box, hidden ones included; a box that is not a number has no value. An
    // empty [Fe/H] box is 0.
    unsigned offered = 0;
    for (int c = 0; c < ubvcolourcount; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const fieldvalue value = readnumericfield(in.colours[i]);
        ubvcolourvalue(star, c) = value.value;
        if (in.visible[i] && !in.colours[i].empty()) offered |= 1u << static_cast<unsigned>(c);
    }
    const fieldvalue feh = readnumericfield(in.feh);
    star.feh = feh.kind == fieldkind::missing ? 0.0f : feh.value;

    // 5. The relations at the intrinsic colours; the combined Teff of the colours given.
    res.memo.emplace_back("Working...");
    reduceubv(star, false, offered);

    // 6. The results; 7. done.
    showresults(star, in, settings.calibration, false, offered, res);
    res.memo.emplace_back("Done");
    res.calculated = true;
    return res;
}

ubvresult showlaststarubv(starUBVinfo& star, const ubvinput& input, int calibration) {
    ubvresult res;
    showresults(star, input, calibration, true, 0x3Fu, res);
    res.memo.emplace_back("Done");
    res.calculated = true;
    return res;
}

}  // namespace quorvel

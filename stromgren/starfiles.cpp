#include "stromgren/starfiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "common/numbers.h"
#include "common/starfields.h"
#include "stromgren/regions.h"
#include "stromgren/sptype.h"

namespace quorvel {

const char* const starfileheader =
    "Name,V,e(V),(b-y),e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,vsini,(b-y)0,m0,c0,"
    "E(b-y),e(E(b-y)),dc0,dm0,Mv,e(Mv),r0,dmb,Fe/H,e(Fe/H),Mass,Radius,Region,Warnings,";

std::string starfileheaderline(const std::string& extraheader) {
    return std::string(starfileheader) + extraheader + ',';
}

int lumclasscodeof(const std::string& lumclass) {
    static constexpr struct {
        const char* pattern;
        int code;
    } patterns[] = {{"I", lumi},      {"V", lumv},      {"IV", lumiv},        {"II", lumii},
                    {"III", lumiii},  {"IV-V", lumivv}, {"III-IV", lumiiiiv}, {"II-III", lumiiiii},
                    {"I-II", lumiab}, {"Ia", lumia},    {"Ib", lumib},        {"Iab", lumiab}};
    // A pattern counts where it is not the tail of a longer run of "I": so "II-III"
    // is a bright giant (23), not "I-II" (12) read from its middle.
    auto matches = [&lumclass](const std::string& pattern) {
        for (std::size_t at = lumclass.find(pattern); at != std::string::npos;
             at = lumclass.find(pattern, at + 1)) {
            if (at == 0 || lumclass[at - 1] != 'I') return true;
        }
        return false;
    };
    // Every pattern holds an I or a V.
    if (lumclass.find_first_of("IV") == std::string::npos) return lumnone;
    int code = lumnone;
    for (const auto& p : patterns) {
        if (matches(p.pattern)) code = p.code;
    }
    return code;
}

void readsptype(const std::string& field, sptypinfo& sptyp) {
    std::size_t b = 0, e = field.size();
    while (b < e && static_cast<unsigned char>(field[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(field[e - 1]) <= ' ') --e;
    if (b == e) return;
    const std::string_view text = std::string_view(field).substr(b, e - b);
    if (std::strchr("BAFGKM", text[0]) == nullptr) return;
    sptyp.sptype.assign(text.substr(0, 2));
    if (text.size() > 2) {
        sptyp.lumclass.assign(text.substr(2));
    } else {
        sptyp.lumclass.clear();
    }
    // A catalogue repeats a few dozen classes: each is decoded once per thread.
    thread_local std::unordered_map<std::string, int> known;
    if (const auto it = known.find(sptyp.lumclass); it != known.end()) {
        sptyp.lumclasscode = it->second;
        return;
    }
    sptyp.lumclasscode = lumclasscodeof(sptyp.lumclass);
    if (known.size() < 4096) known.emplace(sptyp.lumclass, sptyp.lumclasscode);
}

bool inputerrorknown(int index, long double error) {
    // The widths of the ranges of checkinputlimits: V -2..20, (b-y) -0.2..1.4,
    // m1 -1.2..1.6, c1 -2..1.7, Hbeta 2..3.5.
    static constexpr long double bounds[5] = {22.0L, 1.6L, 2.8L, 3.7L, 1.5L};
    // A negative error is no error: unknown, as a missing one.
    if (index < 0 || index > 4 || error == novalue || !(error >= 0.0L)) return false;
    // Compared in double precision, so that an error given as a double (the Python
    // module) and the same error read from a file's text agree at the bound.
    return static_cast<double>(error) <= static_cast<double>(bounds[index]);
}

namespace {

// readstarfields with the numeric fields read by number(column).
template <class Reader>
void fillstar(const dateiinfo& info, starinfo& star, const Reader& number) {
    star.name = info.fields[1];
    readsptype(info.fields[12], star.sptyp);

    // An index (V, (b-y), m1, c1) without a number keeps no value and raises warning 21,
    // so that no result is computed from it; an error without a number, or one beyond
    // the bound of inputerrorknown, is unknown and raises warning 22.
    struct {
        int column;
        float starinfo::*field;
        int error;  // for an error: its index for inputerrorknown; -1 for an index
    } const columns[] = {
        {2, &starinfo::v, -1},    {3, &starinfo::errv, 0},  {4, &starinfo::by, -1},
        {5, &starinfo::errby, 1}, {6, &starinfo::m1, -1},   {7, &starinfo::errm1, 2},
        {8, &starinfo::c1, -1},   {9, &starinfo::errc1, 3}, {11, &starinfo::errhbeta, 4}};
    bool fieldfailed = false;  // a field that raises warning 21
    for (const auto& c : columns) {
        const fieldvalue f = number(c.column);
        star.*(c.field) = f.value;
        if (c.error < 0) {
            if (f.kind != fieldkind::number) {
                raisewarning(star, warnnotanumber);
                fieldfailed = true;
            }
        } else if (f.kind != fieldkind::number || !inputerrorknown(c.error, f.number)) {
            star.*(c.field) = novalue;
            raisewarning(star, warnnoerrorvalue);
        }
    }
    // Parallax, its error and v sin i may be left empty: no parallax (0), an unknown
    // error (9999: the parallax is then not used, warning 30) and no rotation correction
    // (9999). A field that holds something else than a number is taken as empty and
    // raises warning 21; a negative error of the parallax is unknown too.
    const fieldvalue parallax = number(13);
    const fieldvalue eparallax = number(14);
    const fieldvalue vsini = number(15);
    star.parallax = parallax.kind == fieldkind::number ? parallax.value : 0.0f;
    star.eparallax =
        eparallax.kind == fieldkind::number && eparallax.value >= 0.0f ? eparallax.value : novalue;
    star.vsini = vsini.value;
    const fieldvalue hbeta = number(10);
    star.hbeta = hbeta.value;
    for (const fieldvalue* f : {&parallax, &eparallax, &vsini, &hbeta}) {
        if (f->kind == fieldkind::notanumber) {
            raisewarning(star, warnnotanumber);
            fieldfailed = true;
        }
    }
    if (!star.sptyp.sptype.empty() &&
        (hbeta.kind != fieldkind::number || star.hbeta < 2.0L || star.hbeta > 3.5L)) {
        hbetafromsptype(star);
        // The estimate clears warning 21; a field that was not a number keeps it.
        if (fieldfailed) raisewarning(star, warnnotanumber);
    }
    if (info.endoffile) star.endoffile = true;
}

}  // namespace

void readstarfields(const dateiinfo& info, starinfo& star) {
    fillstar(info, star, [&info](int column) { return readnumericfield(info.fields[column]); });
}

void readstarfields(const dateiinfo& info, const fieldnumbers& numbers, starinfo& star) {
    fillstar(info, star, [&info, &numbers](int column) { return numbers.of(info.fields, column); });
}

void readstarline(dateiinfo& info, starinfo& star) {
    readdateiline(info);
    readstarfields(info, star);
}

void readstarline(dateiinfo& info, starinfo& star, linereader& reader) {
    reader.read(info);
    readstarfields(info, star);
}

template <class Fields>
void putstarfields(Fields& out, const starinfo& s) {
    out.text(s.name);
    out.numbers({{s.v, 7, 4},
                 {s.errv, 7, 4},
                 {s.by, 7, 4},
                 {s.errby, 7, 4},
                 {s.m1, 7, 4},
                 {s.errm1, 7, 4},
                 {s.c1, 7, 4},
                 {s.errc1, 7, 4},
                 {s.hbeta, 7, 4},
                 {s.errhbeta, 7, 4}});
    out.text(s.sptyp.sptype, s.sptyp.lumclass);
    out.numbers({{s.vsini, 7, 4},
                 {s.by0, 7, 3},
                 {s.m0, 7, 3},
                 {s.c0, 7, 3},
                 {s.eby, 7, 4},
                 {s.erreby, 7, 4},
                 {s.dc0, 7, 4},
                 {s.dm0, 7, 4},
                 {s.mv, 7, 4},
                 {s.errmv, 7, 4}});
    if (s.r0 == 0.0f) {
        out.na();
    } else {
        out.number(s.r0, 7, s.r0 >= 1.0L ? 0 : 2);
    }
    out.numbers({{s.dmb, 7, 4}, {s.feh, 7, 4}, {s.errfeh, 7, 4}, {s.mass, 7, 4}, {s.radius, 7, 4}});
    const std::string region = regionname(s.region);
    if (region.empty()) {
        out.na();
    } else {
        out.text(region);
    }
    out.text(filewarnings(s));
}
template void putstarfields(linefields&, const starinfo&);
template void putstarfields(binaryrow&, const starinfo&);

void appendstarline(std::string& line, const starinfo& s, const dateiinfo& info) {
    linefields fields(line);
    putstarfields(fields, s);
    line += info.extravalues;
    // The group values are numbers or empty, so their commas count their fields.
    const auto columns = std::count(info.extraheader.begin(), info.extraheader.end(), ',');
    const auto values = std::count(info.extravalues.begin(), info.extravalues.end(), ',');
    if (columns > values) line.append(static_cast<std::size_t>(columns - values), ',');
    line += ',';
}

}  // namespace quorvel

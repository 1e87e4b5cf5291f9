#include "stromgren/resulttable.h"

#include <string>

#include "stromgren/starrecord.h"

namespace quorvel {

tablesettings stromgrentablesettings(const filerunsettings& run) {
    tablesettings t;
    static constexpr const char* groupnames[groupcount] = {
        "Napiwotzki 1997 (uvbybeta)", "Ribas 1997", "Balona 1994", "Moon 1985", "Castelli 1997"};
    std::string groups;
    for (int g = 0; g < groupcount; ++g) {
        if (run.groups[static_cast<std::size_t>(g)])
            groups += (groups.empty() ? "" : ", ") + std::string(groupnames[g]);
    }
    const reductionsettings& s = run.settings;
    t.values = {{"program", resulttableprogram},
                {"system", "Stromgren uvby-beta"},
                {"calibrations", groups},
                {"errors", s.errorcalc ? "from five perturbed passes" : "not computed"},
                {"a3f0", s.a3f0choice == 1 ? "Domingo 1999" : "first method"},
                {"f0g2", s.f0g2choice == 1 ? "Nissen 1989" : "first method"},
                {"deredden", run.deredden ? "yes" : "no"},
                {"inputsptype", s.useinputsptyp ? "region from the given spectral type" : "no"},
                {"teffrecheck", s.teffrecheck ? "yes" : "no"}};
    t.warningtexts.assign(warningtexts.begin(), warningtexts.end());
    return t;
}

}  // namespace quorvel

#include "johnson-geneva/resulttable.h"

#include "common/version.h"
#include "johnson-geneva/errmessagegeneva.h"

namespace quorvel {

tablesettings johnsontablesettings(const ubvfilesettings& run) {
    tablesettings t;
    t.values = {{"program", resulttableprogram},
                {"system", "Johnson"},
                {"calibrations", run.calibration == calbessel1998 ? "Bessel 1998" : "Ramirez 2005"},
                {"relations", run.giant ? "giants" : "dwarfs"}};
    // Bits 6 to 14: the input limits, the range of each colour's relation and the
    // physical bounds.
    t.warningtexts.assign(genevawarningtexts.begin(), genevawarningtexts.end());
    return t;
}

tablesettings genevatablesettings() {
    tablesettings t;
    t.values = {{"program", resulttableprogram},
                {"system", "Geneva"},
                {"calibrations", "synthetic ATLAS9 Geneva grid, solar composition"}};
    t.warningtexts.assign(genevawarningtexts.begin(), genevawarningtexts.end());
    return t;
}

}  // namespace quorvel

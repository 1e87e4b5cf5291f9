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
    t.warningtexts.assign(genevawarningtexts.begin(), genevawarningtexts.end());
    // The range warnings of the Johnson relations (bits 6 and 7): the colours named after
    // the text are part of the warning.
    t.warningtexts.emplace_back("input value out of reasonable limits; ");
    t.warningtexts.emplace_back("outside the published range: ");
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

// The Strömgren part of the module's bindings, shared by the array entry and the Dask
// entry: the settings a call hands over and their run settings.
#pragma once

#include <string>
#include <vector>

#include "bindings.h"
#include "stromgren/filerun.h"
#include "stromgren/reducerecord.h"

namespace qkpy {

// The settings of a Strömgren call (quorvelkest.stromgren and the Dask entry's block run),
// as _core.StromgrenSettings.
struct stromgrensettings {
    std::vector<std::string> calibrations;  // keys of the ticked groups (groupkeys)
    bool errorcalculation = false;
    int a3f0 = 0;  // a3f0choice
    int f0g2 = 0;  // f0g2choice
    bool deredden = true;
    bool useinputsptype = false;
    bool teffrecheck = false;
    bool errorsgiven = false;  // error values were given (unknown ones raise warning 22)
    int threads = 0;           // threads of the run (0: one per core)
    bool rows = false;         // the numbers as rows of one array (outputs::addrows)
};

// The run settings of a call. Throws std::invalid_argument for an unknown calibration and
// for none.
quorvel::filerunsettings stromgrenrunsettings(const stromgrensettings& settings);

// Throws DataFileError naming the Strömgren data files that cannot be found.
void checkstromgrendata();

}  // namespace qkpy

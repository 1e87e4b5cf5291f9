// Johnson and Geneva photometry: star records, calibrations, the tabs' calculations and
// the file runs.
#pragma once

#include "common/physicalbounds.h"
#include "johnson-geneva/errmessagegeneva.h"
#include "johnson-geneva/genevafiles.h"
#include "johnson-geneva/genevarun.h"
#include "johnson-geneva/genevastar.h"
#include "johnson-geneva/johnsoncalib.h"
#include "johnson-geneva/johnsoncombine.h"
#include "johnson-geneva/johnsonfilerun.h"
#include "johnson-geneva/johnsonfiles.h"
#include "johnson-geneva/johnsonrecord.h"
#include "johnson-geneva/johnsontab.h"

// What the readers of FITS tables (star tables and result tables) share once CFITSIO has
// the file open: the move to the first table and the names of its columns.
#pragma once

#include <fitsio.h>

#include <cstdio>
#include <string>

namespace quorvel {

// Moves from the current HDU of a FITS file to the first table extension (binary or
// ASCII) from it on. hdutype: that HDU's type; status: CFITSIO's (nonzero when the file
// holds no table after the current HDU or its headers are damaged).
inline void movetofirsttable(fitsfile* file, int& hdutype, int& status) {
    hdutype = IMAGE_HDU;
    ffghdt(file, &hdutype, &status);
    while (!status && hdutype == IMAGE_HDU) ffmrhd(file, 1, &hdutype, &status);
}

// The name of column c (from 1) of the current table: its TTYPEc value, or "colc" when it
// has none.
inline std::string fitscolumnname(fitsfile* file, int c) {
    char key[FLEN_KEYWORD], value[FLEN_VALUE] = {};
    std::snprintf(key, sizeof key, "TTYPE%d", c);
    int s = 0;
    if (ffgkys(file, key, value, nullptr, &s)) value[0] = '\0';
    return value[0] ? value : "col" + std::to_string(c);
}

}  // namespace quorvel

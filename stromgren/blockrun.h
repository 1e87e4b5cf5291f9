// The block run of the Dask entry: the Strömgren stars of a byte range of a star file
// read by the rules of pandas.read_csv (tables/csvtable.h), reduced by the record routine
// (reducerecord.h) on the run engine's workers and written as one result table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stromgren/filerun.h"
#include "stromgren/reducerecord.h"

namespace quorvel {

// One part of a star file to reduce and the result file to make of it.
struct stromgrenblockrun {
    std::string path;         // the star file
    std::uint64_t start = 0;  // its byte range (the first range holds the header line)
    std::uint64_t end = 0;
    std::size_t columns = 0;  // the number of fields of the header
    std::string where;        // the file and place, for messages
    // quantity name (V, by, m1, c1, hbeta, e_V, e_by, e_m1, e_c1, e_hbeta, sptype,
    // parallax, eparallax, vsini) -> column of the block
    std::unordered_map<std::string, std::size_t> quantities;
    std::vector<std::string> names;  // every column's name in the result file
    std::string outpath;             // the result file, written whole or not at all
    unsigned threads = 0;            // threads of the run (0: one per core); the result is
                                     // the same for any number
    // Called on the calling thread between pieces of the work and while files are copied;
    // it may throw to end the run (a front end's signal handlers).
    std::function<void()> check;
    // Called, when there are stars, before anything is reduced; it throws for data files
    // that cannot be found.
    std::function<void()> checkdata;
    // The text of a spectral-type field that is not well-formed UTF-8, as the front end
    // decodes it (with replacement characters); the bytes as they are without it.
    std::function<std::string(std::string_view)> decodetext;
};

// Reduces the Strömgren stars of a part of a star file and writes its result file: the
// block's columns (those of quantities as the numbers read, written from their digits;
// the others as the texts read), then the array results of each star
// (stromgrenresultnames, region code and name, spectral type, warning mask, warnings
// text), numbers as the shortest texts that read back as the same single-precision
// values.
//
// Given:     job   the part, its result file, threads and callbacks
//            run   groups and reduction settings (the records as arrayrecordsettings
//                  reduces them, error values given when an error column is)
// Returned:  the number of stars
// Throws std::invalid_argument for records that csvblock refuses and for a quantity
// without its column, the exceptions of csvinput and csvoutput (tables/csvtable.h) for
// files that cannot be read or written, and those of the callbacks; the result file is
// then left as it was.
std::size_t reducestromgrenblock(const stromgrenblockrun& job, const filerunsettings& run);

}  // namespace quorvel

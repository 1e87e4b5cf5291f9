// A FITS binary table written byte by byte, for the table tests (which can also damage it).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testutil {

struct fitscolumn {
    std::string name;
    char form;  // 'E' float, 'D' double, 'B' uint8, 'I' int16, 'J' int32, 'K' int64, 'A' text
    int width = 1;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::string tnull;       // TNULL of an integer column, written for a number that is not finite
    std::string tzero = {};  // TZEROn, when given (the numbers are then the stored integers)
};

// Bytes of a column in a row.
inline int fitsbytes(const fitscolumn& c) {
    switch (c.form) {
        case 'A':
            return c.width;
        case 'B':
            return 1;
        case 'I':
            return 2;
        case 'D':
        case 'K':
            return 8;
        default:
            return 4;
    }
}

inline std::string fitscard(const std::string& key, const std::string& value) {
    std::string c = key;
    c.resize(8, ' ');
    c += "= ";
    if (!value.empty() && value[0] == '\'') {
        c += value;
    } else {
        c += std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
    }
    c.resize(80, ' ');
    return c;
}

inline std::string fitsquoted(std::string text) {
    if (text.size() < 8) text.resize(8, ' ');
    return "'" + text + "'";
}

inline void fitspad(std::string& s, char with) {
    s.resize((s.size() + 2879) / 2880 * 2880, with);
}

// The bytes of a value, most significant first.
template <class T>
void putbig(std::string& out, T value) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    for (std::size_t k = sizeof(T); k-- > 0;) out += static_cast<char>(b[k]);
}

// Row r of an integer column: its number, or TNULL for a number that is not finite.
inline std::int64_t integer(const fitscolumn& c, std::size_t r) {
    return std::isfinite(c.numbers[r]) ? static_cast<std::int64_t>(c.numbers[r])
                                       : std::stoll(c.tnull);
}

// A primary header and one binary table of the given columns and rows.
inline std::string makefits(const std::vector<fitscolumn>& cols, std::size_t rows) {
    std::string f;
    f += fitscard("SIMPLE", "T") + fitscard("BITPIX", "8") + fitscard("NAXIS", "0") +
         fitscard("EXTEND", "T");
    f += std::string("END").append(77, ' ');
    fitspad(f, ' ');
    int rowbytes = 0;
    for (const auto& c : cols) rowbytes += fitsbytes(c);
    std::string h = fitscard("XTENSION", fitsquoted("BINTABLE")) + fitscard("BITPIX", "8") +
                    fitscard("NAXIS", "2") + fitscard("NAXIS1", std::to_string(rowbytes)) +
                    fitscard("NAXIS2", std::to_string(rows)) + fitscard("PCOUNT", "0") +
                    fitscard("GCOUNT", "1") + fitscard("TFIELDS", std::to_string(cols.size()));
    for (std::size_t k = 0; k < cols.size(); ++k) {
        const auto n = std::to_string(k + 1);
        const auto& c = cols[k];
        h += fitscard("TTYPE" + n, fitsquoted(c.name));
        h += fitscard("TFORM" + n, fitsquoted(c.form == 'A' ? std::to_string(c.width) + "A"
                                                            : std::string(1, c.form)));
        if (!c.tnull.empty()) h += fitscard("TNULL" + n, c.tnull);
        if (!c.tzero.empty()) h += fitscard("TZERO" + n, c.tzero);
    }
    h += std::string("END").append(77, ' ');
    fitspad(h, ' ');
    f += h;
    std::string d;
    for (std::size_t r = 0; r < rows; ++r) {
        for (const auto& c : cols) {
            switch (c.form) {
                case 'E':
                    putbig(d, static_cast<float>(c.numbers[r]));
                    break;
                case 'D':
                    putbig(d, c.numbers[r]);
                    break;
                case 'B':
                    putbig(d, static_cast<std::uint8_t>(integer(c, r)));
                    break;
                case 'I':
                    putbig(d, static_cast<std::int16_t>(integer(c, r)));
                    break;
                case 'J':
                    putbig(d, static_cast<std::int32_t>(integer(c, r)));
                    break;
                case 'K':
                    putbig(d, integer(c, r));
                    break;
                default: {
                    std::string t = c.texts[r];
                    t.resize(static_cast<std::size_t>(c.width), '\0');
                    d += t;
                }
            }
        }
    }
    fitspad(d, '\0');
    return f + d;
}

// The bytes as a gzip file of stored (uncompressed) deflate blocks, as a compressed
// catalogue ("cat.fits.gz") comes.
inline std::string gzipstored(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= static_cast<unsigned char>(ch);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    const auto little = [](std::string& out, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        out += static_cast<char>(at + n == data.size() ? 1 : 0);  // last block?, stored
        little(out, static_cast<std::uint32_t>(n), 2);
        little(out, static_cast<std::uint32_t>(~n & 0xFFFF), 2);
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    little(out, crc, 4);
    little(out, static_cast<std::uint32_t>(data.size()), 4);
    return out;
}

}  // namespace testutil

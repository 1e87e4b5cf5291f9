#include "common/starfields.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "common/numbers.h"

namespace quorvel {

namespace {

bool isaround(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'';
}

bool isflag(char c) {
    return c == ':' || c == '*' || c == '!' || c == '?' || c == '#';
}

// The value of a text that parsenumber accepts, checked against single precision.
fieldvalue fromparsed(long double parsed) {
    fieldvalue f;
    if (!std::isfinite(parsed) ||
        std::fabs(parsed) > static_cast<long double>(std::numeric_limits<float>::max())) {
        f.kind = fieldkind::notanumber;
        return f;
    }
    f.kind = fieldkind::number;
    f.number = parsed;
    f.value = static_cast<float>(parsed);
    return f;
}

}  // namespace

fieldvalue readnumericfield(std::string_view text) {
    // A plain number first (the usual field): parsenumber takes ASCII texts alone, so a
    // text it reads holds no minus sign to replace, and a text without one is read again
    // only once trimmed.
    if (const auto parsed = parsenumber(text)) return fromparsed(*parsed);
    // U+2212 MINUS SIGN (UTF-8 E2 88 92) counts as "-".
    static constexpr std::string_view unicodeminus = "\xE2\x88\x92";
    std::string replaced;
    if (std::memchr(text.data(), unicodeminus[0], text.size()) != nullptr &&
        text.find(unicodeminus) != std::string_view::npos) {
        replaced.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            if (text.substr(i, unicodeminus.size()) == unicodeminus) {
                replaced.push_back('-');
                i += unicodeminus.size();
            } else {
                replaced.push_back(text[i++]);
            }
        }
        text = replaced;
        if (const auto parsed = parsenumber(text)) return fromparsed(*parsed);
    }

    std::size_t b = 0, e = text.size();
    while (b < e && isaround(text[b])) ++b;
    while (e > b && (isaround(text[e - 1]) || isflag(text[e - 1]))) --e;
    const std::string_view core = text.substr(b, e - b);
    if (const auto parsed = parsenumber(core)) return fromparsed(*parsed);

    fieldvalue f;
    const bool hasdigit = core.find_first_of("0123456789") != std::string_view::npos;
    f.kind = hasdigit ? fieldkind::notanumber : fieldkind::missing;
    return f;
}

}  // namespace quorvel

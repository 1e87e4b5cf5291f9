// Helpers of the catalogue-tool fuzz targets: splitting an input into several files and
// into lines as the tools read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fuzzcommon.h"

namespace qkfuzz {

// The parts of an input separated by NUL bytes; missing parts are empty.
inline std::vector<std::string> parts(std::string_view bytes, std::size_t count) {
    std::vector<std::string> out = split(bytes, '\0');
    if (out.size() > count) {
        // The last part keeps its NUL bytes.
        std::string last;
        for (std::size_t i = count - 1; i < out.size(); ++i) {
            if (i > count - 1) last += '\0';
            last += out[i];
        }
        out.resize(count - 1);
        out.push_back(last);
    }
    out.resize(count);
    return out;
}

// One line of a text as the tools read it: its text and its line end ("\n", "\r\n",
// "\r", or "" for a last line without one).
struct textline {
    std::string text;
    std::string end;
};

// The lines of a text: LF, CR LF and a lone CR each end a line; the last line needs no
// line end.
inline std::vector<textline> textlines(std::string_view text) {
    std::vector<textline> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        textline line{std::string(text.substr(start, i - start)), std::string(1, text[i])};
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            line.end = "\r\n";
            ++i;
        }
        lines.push_back(std::move(line));
        start = i + 1;
    }
    if (start < text.size()) lines.push_back({std::string(text.substr(start)), ""});
    return lines;
}

// The texts of the lines of a text (textlines without their line ends).
inline std::vector<std::string> linetexts(std::string_view text) {
    std::vector<std::string> out;
    for (auto& line : textlines(text)) out.push_back(std::move(line.text));
    return out;
}

// The line end the tools write for a main input: CR LF when its first line ends in CR
// LF, LF otherwise.
inline std::string outputlineend(std::string_view input) {
    const auto lines = textlines(input);
    return !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
}

}  // namespace qkfuzz

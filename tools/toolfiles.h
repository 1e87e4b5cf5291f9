// File handling shared by the catalogue tools: line-by-line reading and writing of
// comma-separated lists, fields, safe file names and the number texts the tools write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

// Receives the summary lines of a tool run (the window's memo, the command line's
// standard error). An empty sink drops them.
using toolmessages = std::function<void(const std::string&)>;

// Tells whether a file can be opened for reading.
//
// Given:     name  the file
// Returned:  true when name is not a folder and opens for reading.
bool fileexists(const std::filesystem::path& name);

// Tells whether two names lead to one and the same existing file.
//
// Given:     a, b  file names
// Returned:  true when both exist and are the same file (links followed).
bool samefile(const std::filesystem::path& a, const std::filesystem::path& b);

// Tells whether a text read from a file may be used as the name of a file inside a
// configured folder.
//
// Given:     name  the text
// Returned:  false when it is empty, is "." or "..", or holds "/", "\" or a NUL
//            character; true otherwise. A name that passes cannot lead out of the
//            folder it is joined to.
bool isplainfilename(std::string_view name);

// A number written with at least four digits: leading zeros up to four places,
// numbers from 1000 up as they are (7 gives "0007", 12345 gives "12345").
//
// Given:     n  a number, 0 or more
// Returned:  the text.
std::string fourdigits(std::int64_t n);

// A number in general notation with up to `digits` significant digits.
//
// Given:     value   the number (a float widens exactly)
//            digits  significant digits, 1 to 18
// Returned:  the value rounded to `digits` significant digits, trailing zeros and a
//            trailing decimal point removed. Fixed notation when 1E-5 <= |value| <
//            10^digits ("5", "0.100000001490116", "1234.5"); otherwise scientific,
//            one digit before the point and the exponent with its sign and no leading
//            zeros ("1.5E-7", "2E+20"). Zero gives "0"; a value that is not finite
//            gives "NAN", "INF" or "-INF".
std::string formatgeneral(long double value, int digits);

// A count and its noun for the summary lines: "1 line", "2 lines".
std::string counted(std::int64_t n, std::string_view noun);

// Field k (from 1) of a line: the text between the (k-1)th and the kth comma, the
// first field from the line start, the last to the line end; empty when the line has
// fewer fields. No quoting.
std::string_view linefield(std::string_view line, int k);

// The text without blanks and tabs at either end.
std::string_view trimblanks(std::string_view text);

// The line end of a file's first line (as toolreader reads it): "\r\n" when it ends in
// CR LF, "\n" otherwise (also for a lone CR, an empty file, a file of one line without a
// line end, or one that cannot be read). The tools write their lines with the line end
// of their main input, so a file with lone CR line ends gives the output of its LF
// version.
std::string lineendof(const std::filesystem::path& file);

// Reads a text file line by line, keeping only one line in memory.
//
// A line ends at LF, at CR LF or at a lone CR (as star files are read by the run
// engine), so files with any of these line ends read alike. The last line needs no
// line end.
class toolreader {
  public:
    // Opens the file. False with a message naming the file and the reason when it is
    // missing, a folder, or cannot be read.
    bool open(const std::filesystem::path& file, std::string& error);

    // The next line without its line end. False at the end of the file or when reading
    // fails; readerror() tells which.
    bool next(std::string& line);

    // The line end of the last line read, as it stood in the file: "\r\n", "\n", "\r"
    // or "" (the last line of a file without one).
    const std::string& ending() const { return ending_; }

    // Number of the last line read, from 1.
    std::int64_t linenumber() const { return linenumber_; }

    // True, with a message naming the file, when reading stopped on an error.
    bool readerror(std::string& error) const;

    // The place before the next line, and going back there (lines read anew from it
    // are numbered from `linenumber` + 1).
    std::streampos position();
    bool rewind(std::streampos pos, std::int64_t linenumber);

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::ifstream in_;
    std::string ending_;
    std::int64_t linenumber_ = 0;
    int errno_ = 0;
    bool failed_ = false;
};

// Writes a text file line by line.
class toolwriter {
  public:
    // Creates the file anew (an existing file is emptied). False with a message naming
    // the file and the reason when it cannot be created.
    bool create(const std::filesystem::path& file, std::string& error);

    // Opens the file for appending, creating it when it is missing.
    bool append(const std::filesystem::path& file, std::string& error);

    // Writes the line followed by `eol`.
    bool writeline(std::string_view line, std::string_view eol, std::string& error);

    // Writes what is buffered and closes the file; false when that fails.
    bool close(std::string& error);

  private:
    bool failure(std::string& error, const char* what);
    std::filesystem::path file_;
    std::ofstream out_;
};

}  // namespace quorvel

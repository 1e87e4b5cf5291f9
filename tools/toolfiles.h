// File handling shared by the catalogue tools: line-by-line reading of comma-separated
// lists and their writing whole or not at all, the question before existing files are
// changed, fields, safe file names and the number texts the tools write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/outputfile.h"

namespace quorvel {

// Receives the summary lines of a tool run (the window's memo, the command line's
// standard error). An empty sink drops them.
using toolmessages = std::function<void(const std::string&)>;

// The files that exist and that a tool run is about to change.
struct toolchanges {
    std::vector<std::filesystem::path> replaced;  // written anew
    std::vector<std::filesystem::path> appended;  // lines added at their end
    bool empty() const { return replaced.empty() && appended.empty(); }
};

// Asked once in a run that changes files that exist, when its outputs are open and
// before a line is written: true lets the run go on, false ends it with nothing written.
// An empty one lets every run go on (the command line replaces an existing output).
using toolconfirm = std::function<bool(const toolchanges& changes)>;

// Asks whether a run may make its changes.
//
// Given:     confirm  the question (empty: every run goes on)
//            changes  the files that exist and would change
// Returned:  true when there is nothing to ask or the answer is yes; false when the
//            answer is no, with error saying that nothing was written and which files
//            are as they were.
bool confirmchanges(const toolconfirm& confirm, const toolchanges& changes, std::string& error);

// Tells whether a file can be opened for reading.
//
// Given:     name  the file
// Returned:  true when name is not a folder and opens for reading.
bool fileexists(const std::filesystem::path& name);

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

// A file a tool reads, as it was opened: never one of its outputs.
struct toolinput {
    fileid id;                   // device and inode of the file opened
    std::filesystem::path name;  // as given (for messages)
};

// Refuses an output that would overwrite an input.
//
// Given:     file    an output's name
//            inputs  the files the run reads
// Returned:  false, with error naming both files, when `file` or its temporary file
//            "<file>.unfinished" (which a run takes for one left by a killed run and
//            removes) is one of the inputs by device and inode, links and hard links
//            included; true otherwise (also for a name that does not exist yet).
bool checkoutput(const std::filesystem::path& file, const std::vector<toolinput>& inputs,
                 std::string& error);

// Reads a text file line by line, keeping only one line in memory.
//
// A line ends at LF, at CR LF or at a lone CR (as star files are read by the run
// engine), so files with any of these line ends read alike. The last line needs no
// line end.
class toolreader {
  public:
    toolreader() = default;
    ~toolreader();
    toolreader(const toolreader&) = delete;
    toolreader& operator=(const toolreader&) = delete;

    // Opens the file. False with a message naming the file and the reason when it is
    // missing, a folder, or cannot be read.
    bool open(const std::filesystem::path& file, std::string& error);

    // The next line without its line end. False at the end of the file or when reading
    // fails; readerror() tells which.
    bool next(std::string& line);

    // The line end of the last line read, as it stood in the file: "\r\n", "\n", "\r"
    // or "" (the last line of a file without one).
    const std::string& ending() const { return ending_; }

    // The line end the tools write for this file as their main input: "\r\n" when its
    // first line ended in CR LF, "\n" otherwise (also before the first line is read).
    std::string lineend() const { return firstcrlf_ ? "\r\n" : "\n"; }

    // Number of the last line read, from 1.
    std::int64_t linenumber() const { return linenumber_; }

    // True, with a message naming the file, when reading stopped on an error.
    bool readerror(std::string& error) const;

    // The place (byte offset) before the next line, and going back there (lines read
    // anew from it are numbered from `linenumber` + 1). False when the file cannot go
    // back (a pipe).
    std::int64_t position() const { return bufferoffset_ + static_cast<std::int64_t>(begin_); }
    bool rewind(std::int64_t pos, std::int64_t linenumber);

    const std::filesystem::path& file() const { return file_; }
    // The file opened, for refusing it as an output.
    toolinput input() const { return {id_, file_}; }

  private:
    bool fill();
    void closefd();

    std::filesystem::path file_;
    fileid id_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;          // next byte in buffer_
    std::size_t end_ = 0;            // bytes in buffer_
    std::int64_t bufferoffset_ = 0;  // file offset of buffer_[0]
    std::string ending_;
    std::int64_t linenumber_ = 0;
    int errno_ = 0;
    bool failed_ = false;
    bool atend_ = false;
    bool firstcrlf_ = false;
};

// Writes a text file line by line, whole or not at all.
//
// The lines go to the temporary file "<file>.unfinished" beside the file (through
// outputfile), which takes the file's name only at close(): a run that fails, throws or
// is declined leaves the file as it was and no temporary file (abandon(), also done by
// the destructor). Standard output ("-"), FIFOs and devices are written as the lines
// come.
class toolwriter {
  public:
    // Opens the file for a result written anew. False with a message naming the file
    // when it is one of `inputs` (checkoutput), when another run is writing it ("Another
    // run is writing ..."), or when it cannot be written.
    bool create(const std::filesystem::path& file, const std::vector<toolinput>& inputs,
                std::string& error);

    // As create, but the result begins with the file's present bytes (none when it is
    // missing): the lines written are added at its end when close() succeeds, and not
    // at all otherwise.
    bool append(const std::filesystem::path& file, const std::vector<toolinput>& inputs,
                std::string& error);

    // Writes the line followed by `eol`.
    bool writeline(std::string_view line, std::string_view eol, std::string& error);

    // Writes what is buffered and gives the result the file's name; false when that
    // fails (the file is then as it was). Nothing for a writer not open.
    bool close(std::string& error);

    // Drops what was written: the file is as it was before create() or append().
    void abandon();

    bool isopen() const { return out_.isopen(); }
    // True when the file existed as a regular file when it was opened: close() replaces
    // it.
    bool replaces() const { return replaces_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    bool open(const std::filesystem::path& file, const std::vector<toolinput>& inputs, bool keep,
              std::string& error);
    bool flush(std::string& error);
    bool failure(std::string& error, int err);

    std::filesystem::path file_;
    outputfile out_;
    std::string buffer_;  // bytes not yet written
    bool replaces_ = false;
};

}  // namespace quorvel

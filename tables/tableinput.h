// The input of a star table before its reader: the first bytes of a file or of standard
// input looked at without taking them from it, the format those bytes show, a
// gzip-compressed table uncompressed into an unnamed temporary file, and the path by which
// a reader's library opens the file it was given open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// What the first bytes of an input show it to be.
enum class inputmark {
    undecided,   // more bytes are needed to tell
    fits,        // "SIMPLE  ="
    gzip,        // gzip's mark (1f 8b)
    compressed,  // another compression's mark (compressionname() names it)
    votable,     // XML ("<?xml" or "<VOTABLE" after a byte-order mark and blanks)
    ecsv,        // "# %ECSV"
    tsv,         // text whose first line that is not a comment has tabs and no comma
    text         // any other text: a comma-separated star file
};

// The mark of an input from its first bytes.
//
// Given:     head   the first bytes of the input
//            whole  head is all of the input (no more bytes follow)
// Returned:  the mark; undecided only when whole is false and the bytes so far could
//            still begin more than one kind (a line not yet ended, a mark cut short).
inputmark inputmarkof(std::string_view head, bool whole);

// The name of the compression whose mark the bytes begin with (zip, bzip2, xz, zstd,
// Unix compress, pack, LZH), or nullptr.
const char* compressionname(std::string_view head);

// The first bytes of a gzip stream uncompressed (up to `most` bytes; fewer where the
// bytes given end or are damaged).
std::string gunzippedhead(std::string_view head, std::size_t most);

// The first bytes of the input open at fd, left in it: for a regular file, those from its
// position (pread); for a pipe, those it holds (tee), waited for until they tell the
// input's mark, the pipe holds `most` bytes, or its writers have all closed it. False for
// any other kind of input (a terminal, a socket), which is left as it is.
//
// Given:     fd     the input (read by the run or a reader afterwards, from its start)
//            most   the bytes wanted at most
// Returned:  head   the bytes
//            whole  head is all of the input
//            error  set (errno text) when the input cannot be read; false returned
bool peekinput(int fd, std::size_t most, std::string& head, bool& whole, std::string& error);

// Opens a file by its name exactly as given, for reading (never as the controlling
// terminal; closed on exec); -1 with errno set when it cannot be opened.
int opennamed(const std::string& path);

// Reads up to n bytes at offset `at` of a file (fewer only where the file ends or a read
// fails); the bytes read.
std::size_t readat(int fd, void* to, std::size_t n, std::uint64_t at);

// An unnamed temporary file (in TMPDIR, else /tmp), open for reading and writing; -1 with
// errno set when none can be made.
int unnamedtemporary();

// The path by which the file open at fd can be opened again, meaning that file whatever
// names it has now: its /proc/self/fd entry; empty where the system has none.
std::string descriptorpath(int fd);

// Uncompresses the gzip stream read from fd (at its position; a pipe too; concatenated
// members one after the other) into an unnamed temporary file.
//
// Given:     fd     the compressed input (not closed)
//            name   the input's name for the messages
// Returned:  the temporary file, open at its start; -1 with error set (naming the input)
//            when it cannot be read, is cut short or damaged, or no temporary file can be
//            made.
int gunziptotemporary(int fd, const std::string& name, std::string& error);

}  // namespace quorvel

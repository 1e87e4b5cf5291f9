// Output files written whole or not at all, with one writer at a time.
//
// A result that replaces a regular file (or makes a new one) is written to a temporary
// file beside it, "<name>.unfinished", and renamed over the output only when it is
// complete: a run that fails or is killed leaves the earlier file as it was. The
// temporary file is also the output's lock: a second run that finds it locked by a
// running writer stops at once, and one left behind by a killed run is removed by the
// next run on the same output. Standard output, pipes, FIFOs and devices are written as
// they come (streamed). Names are used as they are given: nothing in them is
// interpreted.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

struct stat;

namespace quorvel {

// The device and inode of a file, as it was opened.
struct fileid {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    bool regular = false;  // a regular file (not a pipe, device or folder)
    bool same(const fileid& other) const {
        return known && other.known && dev == other.dev && ino == other.ino;
    }
};
// Of an open descriptor, and of a file named by its path (links followed); known false
// when it cannot be told.
fileid fileidof(int fd);
fileid fileidofpath(const std::string& path);
fileid fileidof(const struct stat& st);  // of a file's status as fstat or stat gave it

// The suffix of the temporary file a result is written to before it takes the output's
// name.
inline constexpr const char* unfinishedsuffix = ".unfinished";

// The file an output of the given name replaces: the name itself, or for a symbolic link
// the file it points to (also one not made yet). False for a chain of links that loops
// or cannot be read.
bool replacedfile(const std::string& name, std::string& target);
// The temporary file an output of the given name is written to (and locked by).
std::string temporaryfor(const std::string& name);

enum class outputopened {
    ok,
    busy,         // another writer holds the output (error says so)
    sameasinput,  // the output is the input (the caller says so, naming both files)
    failed,       // the output cannot be written (error names it and the reason)
};

// One output of a run.
class outputfile {
  public:
    outputfile() = default;
    ~outputfile();  // an output not committed is abandoned
    outputfile(const outputfile&) = delete;
    outputfile& operator=(const outputfile&) = delete;

    // Opens an output for writing.
    //
    // Given:     name   the file as the user named it ("-": standard output)
    //            input  the input of the run as it was opened (known false: none)
    // Returned:  ok with fd() ready for writing; busy, sameasinput or failed with nothing
    //            touched (error set for busy and failed). A regular file or a name that
    //            does not exist yet is written through its temporary file; a symbolic link
    //            to a file replaces the file it points to. Anything else that exists
    //            (standard output, a FIFO, a device) is streamed; a folder fails.
    outputopened open(const std::string& name, const fileid& input, std::string& error);

    bool isopen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // True when the output is written as it comes (standard output, a pipe, a device).
    bool streamed() const { return streamed_; }
    // True when the descriptor is a regular file that can be read back and written at any
    // offset (a temporary file always is).
    bool seekable() const { return seekable_; }
    // The output's name as given (for messages).
    const std::string& name() const { return name_; }
    // True when the output replaces a file that exists.
    bool replaces() const { return replaces_; }

    // Copies the file the output replaces (nothing for a new file) into the temporary
    // file, so that what is written next is added to it: appending whole or not at all.
    //
    // Given:     every   called after each 64 MB copied (it may throw, which stops the
    //                    copy); optional
    // Returned:  copied  the bytes copied
    //            last    the last byte copied ('\n' when none)
    //            false, with errno set, when the file cannot be read or the temporary
    //            file written
    bool copyreplaced(std::uint64_t& copied, char& last,
                      const std::function<void()>& every = {}) const;

    // Makes what was written the output: the temporary file takes the permissions of the
    // file it replaces (a new file those the umask gives) and is renamed over it. A
    // streamed output is left as written. False with error set when that fails (the
    // earlier file is then unchanged and the temporary file removed).
    bool commit(std::string& error);
    // Removes the temporary file: the output's name is left as it was before open().
    // Nothing for a streamed output.
    void abandon();

  private:
    void closefd();
    bool exchange();  // commit's rename as an exchange of names (false: not done)

    std::string name_;    // as given
    std::string target_;  // the file renamed over (links resolved)
    std::string temp_;    // target_ + unfinishedsuffix
    int fd_ = -1;
    bool streamed_ = false;
    bool seekable_ = false;
    bool closefd_ = false;
    bool replaces_ = false;  // target_ existed when the output was opened
};

}  // namespace quorvel

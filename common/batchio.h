// Pieces shared by the file runs of every photometric system: the run's priority, the
// line count for the progress bar, and the result file written line by line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace quorvel {

// Raised when a result file cannot be created or appended to.
class outputerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Lowest scheduling priority for the calling thread while the object lives. The thread
// is lowered only where its priority can be restored afterwards (a process without the
// right to raise its priority again keeps its normal priority, so that a window stays
// responsive after a run). Never an error.
class idlepriority {
  public:
    idlepriority();
    ~idlepriority();
    idlepriority(const idlepriority&) = delete;
    idlepriority& operator=(const idlepriority&) = delete;

  private:
    static constexpr int none = 1000;
    int saved_ = none;
};

// Lowest scheduling priority for the calling thread, for good: for worker threads that
// end with their run. Never an error.
void lowerthreadpriority();

// Writes all n bytes at p to a file descriptor: at `offset` (pwrite) when it is not
// negative, otherwise at the descriptor's position (write; pipes and terminals too).
// False with errno set when the output fails.
bool writeall(int fd, const char* p, std::size_t n, off_t offset = -1);

// Data lines of a file (all lines but the header), counted in one quick pass; 0 when
// the file cannot be read.
int countdatalines(const std::string& file);

// A result file begun afresh with its header at the first write, or standard output
// for the name "-". Every line ends in CR LF. write() flushes each line unless told
// otherwise; a caller that writes several finished lines at once flushes after the last.
class resultwriter {
  public:
    explicit resultwriter(std::string name) : name_(std::move(name)) {}
    // Writes the header (first call only) and the line (none when empty). False, with
    // a message naming the file and the reason, when the file cannot be written.
    bool write(const std::string& header, const std::string& line, std::string& error,
               bool flush = true);
    // Flushes what was written; false with a message when that fails.
    bool flush(std::string& error);
    bool started() const { return started_; }

  private:
    std::string name_;
    std::ofstream file_;
    std::ostream* out_ = nullptr;
    bool started_ = false;
};

}  // namespace quorvel

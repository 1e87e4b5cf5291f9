#include "common/batchio.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace quorvel {

idlepriority::idlepriority() {
    errno = 0;
    const int old = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return;
    // Raising the priority again needs the privilege to do so, or a nice limit that
    // allows the old value (nice may go down to 20 - RLIMIT_NICE).
    rlimit limit{};
    const bool restorable =
        ::geteuid() == 0 ||
        (getrlimit(RLIMIT_NICE, &limit) == 0 &&
         (limit.rlim_cur == RLIM_INFINITY ||
          static_cast<long long>(old) >= 20 - static_cast<long long>(limit.rlim_cur)));
    if (!restorable) return;
    saved_ = old;
    setpriority(PRIO_PROCESS, 0, 19);
}

bool writeall(int fd, const char* p, std::size_t n, off_t offset) {
    while (n > 0) {
        const ssize_t w = offset < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        if (offset >= 0) offset += w;
    }
    return true;
}

void lowerthreadpriority() {
    // On Linux the nice value belongs to the calling thread.
    setpriority(PRIO_PROCESS, 0, 19);
}

idlepriority::~idlepriority() {
    if (saved_ != none) setpriority(PRIO_PROCESS, 0, saved_);
}

int countdatalines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    char buffer[1 << 16];
    long long lines = 0;
    char last = '\n';
    bool any = false;
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        lines += std::count(buffer, buffer + n, '\n');
        last = buffer[n - 1];
        any = true;
    }
    if (any && last != '\n') ++lines;
    return static_cast<int>(std::min<long long>(lines > 0 ? lines - 1 : 0, 2147483647));
}

bool resultwriter::write(const std::string& header, const std::string& line, std::string& error,
                         bool flush) {
    if (!started_) {
        started_ = true;
        if (name_ == "-") {
            out_ = &std::cout;
        } else {
            file_.open(name_, std::ios::binary | std::ios::trunc);
            out_ = &file_;
        }
        *out_ << header << "\r\n";
    }
    if (!line.empty()) *out_ << line << "\r\n";
    if (flush) out_->flush();
    if (!*out_) {
        error =
            "Cannot write to \"" + name_ + "\": " + (errno ? std::strerror(errno) : "write error");
        return false;
    }
    return true;
}

bool resultwriter::flush(std::string& error) {
    if (!out_) return true;
    out_->flush();
    if (!*out_) {
        error =
            "Cannot write to \"" + name_ + "\": " + (errno ? std::strerror(errno) : "write error");
        return false;
    }
    return true;
}

}  // namespace quorvel

#include "common/outputfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/batchio.h"

namespace quorvel {

namespace {

fileid idof(const struct stat& st) {
    fileid id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.known = true;
    id.regular = S_ISREG(st.st_mode);
    return id;
}

std::string reason(int err) {
    return std::strerror(err);
}

int openretry(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// True when fd is the file that `path` names now (not one unlinked or replaced since).
bool stillnamed(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The path a chain of symbolic links ends at (the last of which names no file yet); false
// for a chain that loops or cannot be read.
bool linktarget(const std::string& link, std::string& target) {
    std::string at = link;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = at;
            return true;
        }
        char next[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), next, sizeof next - 1);
        if (n < 0) return false;
        next[n] = '\0';
        const std::string to(next, static_cast<std::size_t>(n));
        if (!to.empty() && to.front() == '/') {
            at = to;
        } else {
            const std::size_t slash = at.rfind('/');
            at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + to;
        }
    }
    return false;
}

}  // namespace

bool replacedfile(const std::string& name, std::string& target) {
    target = name;
    struct stat lst {};
    if (::lstat(name.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return true;
    struct stat st {};
    char resolved[PATH_MAX];
    if (::stat(name.c_str(), &st) == 0) {
        if (::realpath(name.c_str(), resolved)) target = resolved;
        return true;
    }
    // A link to a file not made yet: the file it names is the output (and its lock).
    return linktarget(name, target);
}

std::string temporaryfor(const std::string& name) {
    std::string target;
    if (!replacedfile(name, target)) target = name;
    return target + unfinishedsuffix;
}

fileid fileidof(const struct stat& st) {
    return idof(st);
}

fileid fileidof(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return idof(st);
}

fileid fileidofpath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return idof(st);
}

outputfile::~outputfile() {
    abandon();
}

void outputfile::closefd() {
    if (closefd_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    closefd_ = false;
}

outputopened outputfile::open(const std::string& name, const fileid& input, std::string& error) {
    abandon();
    name_ = name;
    streamed_ = false;
    seekable_ = false;
    replaces_ = false;
    auto failed = [&](int err) {
        error = "Cannot write to \"" + name_ + "\": " + reason(err);
        closefd();
        return outputopened::failed;
    };

    if (name == "-") {
        // Standard output; refused only when it is the regular file being read.
        const fileid out = fileidof(1);
        if (input.regular && out.same(input)) return outputopened::sameasinput;
        fd_ = 1;
        streamed_ = true;
        return outputopened::ok;
    }

    struct stat st {};
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return failed(EISDIR);
    if (exists && idof(st).same(input)) return outputopened::sameasinput;
    if (exists && !S_ISREG(st.st_mode)) {
        // A FIFO, a device or a socket: written as it comes.
        fd_ = openretry(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return failed(errno);
        closefd_ = true;
        streamed_ = true;
        if (fileidof(fd_).same(input)) {
            closefd();
            return outputopened::sameasinput;
        }
        return outputopened::ok;
    }

    // A regular file or a new name: replaced by a temporary file beside it. A symbolic
    // link keeps pointing to the file, which is the one replaced.
    if (!replacedfile(name, target_)) return failed(ELOOP);
    replaces_ = exists;
    temp_ = target_ + unfinishedsuffix;
    // The temporary file is made anew, so that it has the umask's permissions; one left by a
    // run that ended without removing it (it is not locked) is removed first. A file that
    // is locked belongs to a run that is writing the output.
    for (int attempt = 0; attempt < 16; ++attempt) {
        fd_ = openretry(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            closefd_ = true;
            if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                closefd();
                if (errno == EWOULDBLOCK) {
                    error = "Another run is writing \"" + name_ + "\": nothing was written";
                    return outputopened::busy;
                }
                return failed(errno);
            }
            // A run that took the new file for a stale one may have removed it meanwhile.
            if (!stillnamed(fd_, temp_)) {
                closefd();
                continue;
            }
            seekable_ = true;
            return outputopened::ok;
        }
        if (errno != EEXIST) {
            const int err = errno;
            error = "Cannot write to \"" + name_ + "\": cannot create \"" + temp_ +
                    "\" beside it: " + reason(err);
            return outputopened::failed;
        }
        const int old = openretry(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (old < 0) {
            if (errno == ENOENT) continue;  // removed meanwhile
            const int err = errno;
            error = "Cannot write to \"" + name_ + "\": \"" + temp_ +
                    "\" is in the way: " + reason(err == ELOOP ? EEXIST : err);
            return outputopened::failed;
        }
        struct stat ost {};
        if (::fstat(old, &ost) == 0 && idof(ost).same(input)) {
            ::close(old);
            return outputopened::sameasinput;
        }
        if (!S_ISREG(ost.st_mode)) {
            ::close(old);
            error = "Cannot write to \"" + name_ + "\": \"" + temp_ + "\" is in the way";
            return outputopened::failed;
        }
        if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(old);
            if (err == EWOULDBLOCK) {
                error = "Another run is writing \"" + name_ + "\": nothing was written";
                return outputopened::busy;
            }
            error = "Cannot write to \"" + name_ + "\": " + reason(err);
            return outputopened::failed;
        }
        // Left by a run that was killed: removed while it is locked, so that no other run
        // takes it meanwhile.
        if (stillnamed(old, temp_)) ::unlink(temp_.c_str());
        ::close(old);
    }
    error = "Cannot write to \"" + name_ + "\": \"" + temp_ + "\" keeps changing";
    return outputopened::failed;
}

bool outputfile::commit(std::string& error) {
    if (fd_ < 0) return true;
    if (streamed_) {
        closefd();
        return true;
    }
    // The permissions (and, where allowed, the owner) of the file replaced.
    struct stat st {};
    if (replaces_ && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        struct stat mine {};
        if (::fstat(fd_, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid)) {
            if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
                // Kept as the writer's; the mode below still follows the old file.
            }
        }
        ::fchmod(fd_, st.st_mode & 07777);
    }
    if (!exchange() && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        error = "Cannot write to \"" + name_ + "\": " + reason(err);
        abandon();
        return false;
    }
    temp_.clear();
    closefd();  // releases the lock once the file has its name
    return true;
}

bool outputfile::exchange() {
    // Renaming over an existing file makes ext4 write the new file's data out at once (its
    // safeguard for files replaced by rename), which costs a large result about as much
    // as its reduction. Exchanging the two names and removing the earlier file is the same
    // atomic replacement without it: the output's name always holds one whole file. The
    // earlier file is locked meanwhile, so that no other run takes it for its own stale
    // temporary file.
    if (!replaces_) return false;
    const int old = openretry(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (old < 0) return false;
    bool done = false;
    if (::flock(old, LOCK_EX | LOCK_NB) == 0 &&
        ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        if (stillnamed(old, temp_)) ::unlink(temp_.c_str());
        done = true;
    }
    ::close(old);
    return done;
}

bool outputfile::copyreplaced(std::uint64_t& copied, char& last,
                              const std::function<void()>& every) const {
    copied = 0;
    last = '\n';
    if (fd_ < 0 || streamed_ || !replaces_) return true;
    const int in = openretry(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return errno == ENOENT;
    struct closer {
        int fd;
        ~closer() {
            const int err = errno;
            ::close(fd);
            errno = err;
        }
    } const close{in};
    constexpr std::size_t block = 1u << 20;
    std::string buffer(block, '\0');
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        const auto k = static_cast<std::size_t>(n);
        if (!writeall(fd_, buffer.data(), k)) return false;
        copied += k;
        last = buffer[k - 1];
        if (every && copied % (64u << 20) < k) every();
    }
}

void outputfile::abandon() {
    if (fd_ >= 0 && !streamed_ && !temp_.empty() && stillnamed(fd_, temp_)) {
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    closefd();
}

}  // namespace quorvel

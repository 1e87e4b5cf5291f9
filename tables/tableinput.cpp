/*
 * Tells what kind of table an input holds from its leading bytes, without consuming them, and
 * turns a gzip stream into a file that can be read from its start. peekinput gathers the head and,
 * for a pipe, keeps asking inputmarkof whether the bytes so far decide the kind; inputmarkof
 * leaves foreign compressions to compressionname. gunziptotemporary does consume its input, so a
 * peek at the same descriptor has to come first. Nothing is kept between calls, and the
 * descriptors handed back are the caller's to close.
 */
#include "tables/tableinput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "common/batchio.h"
#include "common/outputfile.h"

namespace quorvel {

namespace {

// Whether text begins with mark, or (not whole) is a start that could still become it.
bool opens(std::string_view text, std::string_view mark, bool whole, bool& cut) {
    if (text.size() >= mark.size()) return text.compare(0, mark.size(), mark) == 0;
    // cut is only ever raised here, never cleared, so one flag gathers the answers of several
    // marks in turn. With more bytes to come, "SIMP" raises it for "SIMPLE  =", and so does an
    // empty text for whatever mark it is tried against.
    if (!whole && mark.compare(0, text.size(), text) == 0) cut = true;
    return false;
}

}  // namespace

const char* compressionname(std::string_view head) {
    if (head.rfind("PK\3\4", 0) == 0) return "zip";
    // The fourth byte must be a digit from 1 to 9, so a text that merely starts with "BZh" is not
    // mistaken for bzip2.
    if (head.size() >= 4 && head.rfind("BZh", 0) == 0 && head[3] >= '1' && head[3] <= '9')
        return "bzip2";
    // The literal is in two pieces because a hex escape takes as many hex digits as follow:
    // written together, the 7 would be read as part of it.
    if (head.rfind("\xfd"
                   "7zXZ",
                   0) == 0)
        return "xz";
    if (head.rfind("\x28\xb5\x2f\xfd", 0) == 0) return "zstd";
    if (head.rfind("\x1f\x9d", 0) == 0) return "Unix compress (.Z)";
    if (head.rfind("\x1f\x1e", 0) == 0) return "pack (.z)";
    if (head.rfind("\x1f\xa0", 0) == 0) return "LZH";
    return nullptr;
}

inputmark inputmarkof(std::string_view head, bool whole) {
    bool cut = false;
    if (opens(head, "SIMPLE  =", whole, cut)) return inputmark::fits;
    if (opens(head, "\x1f\x8b", whole, cut)) return inputmark::gzip;
    if (compressionname(head)) return inputmark::compressed;
    // Compression marks are at most six bytes; a text is told by its first line.
    if (!whole && head.size() < 6 && (head.empty() || head[0] == '\x1f' || cut))
        return inputmark::undecided;
    // The byte-order mark is dropped for the text kinds alone; the binary marks above were
    // compared with the untouched head.
    std::string_view text = head;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
    if (opens(text, "# %ECSV", whole, cut)) return inputmark::ecsv;
    std::size_t b = 0;
    while (b < text.size() && std::strchr(" \t\r\n", text[b]) != nullptr) ++b;
    const std::string_view xml = text.substr(b);
    if (opens(xml, "<?xml", whole, cut) || opens(xml, "<VOTABLE", whole, cut))
        return inputmark::votable;
    // A text mark cut short is settled before lines are looked at: "# %EC" may still become "#
    // %ECSV", and read as a plain comment line it would be skipped.
    if (cut || (!whole && xml.empty())) return inputmark::undecided;
    // The first line that is neither blank nor a comment decides between tabs and commas.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        // An unfinished line may still gain a comma, so "ra\tdec" is undecided until its newline
        // arrives; when the input is whole, its last line counts without one.
        if (lf == std::string_view::npos && !whole) return inputmark::undecided;
        const std::string_view line =
            text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
        at = lf == std::string_view::npos ? text.size() : lf + 1;
        if (line.empty() || line[0] == '#' ||
            line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        // A comma outweighs tabs: "ra\tdec" gives tsv, "ra,dec\tmag" gives text.
        return line.find('\t') != std::string_view::npos && line.find(',') == std::string_view::npos
                   ? inputmark::tsv
                   : inputmark::text;
    }
    // A whole input that is empty or holds just blanks and comments counts as text.
    return whole ? inputmark::text : inputmark::undecided;
}

std::string gunzippedhead(std::string_view head, std::size_t most) {
    std::string out(most, '\0');
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib accept the gzip wrapper only.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.data()));
    // zlib counts input in a uInt, so the size is capped before the cast narrows it.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(head.size(), 1u << 30));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    while (z.avail_out > 0) {
        const int r = inflate(&z, Z_NO_FLUSH);
        // The end of the first member, exhausted input and damage all stop here, and what was
        // uncompressed until then is kept.
        if (r != Z_OK) break;
    }
    // avail_out is the room left over: of 100 bytes asked for with 30 unused, 70 remain.
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

namespace {

// The bytes a pipe holds, copied by tee into a pipe of our own and read from it (the
// input's bytes stay where they are). False with errno set on a failure.
bool teepipe(int fd, std::size_t n, std::string& head) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    // Room for n bytes, where the system allows it (a pipe holds 64 KiB otherwise).
    (void)::fcntl(p[1], F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(n, 1u << 20)));
    ssize_t copied = 0;
    do {
        // tee works only between two pipes, hence the private one. The nonblocking flag makes an
        // empty input come back as EAGAIN instead of stalling.
        copied = ::tee(fd, p[1], n, SPLICE_F_NONBLOCK);
    } while (copied < 0 && errno == EINTR);
    // Saved because the calls below may overwrite errno. The write end is closed before reading so
    // that the loop meets an end of file rather than waiting for more.
    const int saved = errno;
    ::close(p[1]);
    head.clear();
    if (copied > 0) {
        head.resize(static_cast<std::size_t>(copied));
        std::size_t got = 0;
        while (got < head.size()) {
            const ssize_t r = ::read(p[0], head.data() + got, head.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        head.resize(got);
    }
    ::close(p[0]);
    // Nothing to copy yet is not a failure.
    if (copied < 0 && saved != EAGAIN) {
        errno = saved;
        return false;
    }
    return true;
}

}  // namespace

bool peekinput(int fd, std::size_t most, std::string& head, bool& whole, std::string& error) {
    head.clear();
    whole = false;
    error.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        // pread takes explicit offsets, so the position found here is still the descriptor's
        // position afterwards.
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0) at = 0;
        head.resize(most);
        std::size_t got = 0;
        while (got < most) {
            const ssize_t r =
                ::pread(fd, head.data() + got, most - got, at + static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = std::strerror(errno);
                return false;
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        head.resize(got);
        // Only a short read proves the end was reached; a file of exactly `most` bytes is reported
        // as not whole.
        whole = got < most;
        return true;
    }
    // Returning with error still empty is how a caller tells an unsuitable kind of input from a
    // failed read.
    if (!S_ISFIFO(st.st_mode)) return false;
    // tee leaves the bytes in the pipe, so poll would report it readable again at once; without
    // the growing pause the loop would spin.
    long wait = 2'000'000;  // ns
    for (;;) {
        pollfd pf{fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&pf, 1, -1);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) {
            error = std::strerror(errno);
            return false;
        }
        // Once the writers are gone, what the pipe holds is all there is.
        const bool closed = (pf.revents & (POLLHUP | POLLERR)) != 0;
        // Counted after the poll: once a hang-up has been seen, no later write can add to this
        // number.
        int held = 0;
        if (::ioctl(fd, FIONREAD, &held) != 0) held = 0;
        if (held > 0 &&
            !teepipe(fd, std::min<std::size_t>(static_cast<std::size_t>(held), most), head)) {
            error = std::strerror(errno);
            return false;
        }
        // With `most` at 4096 and the writers gone, 300 bytes held are all copied and whole is
        // true; 10000 held give a shorter head and whole stays false.
        whole = closed && static_cast<std::size_t>(held) == head.size();
        if (whole || head.size() >= most || inputmarkof(head, false) != inputmark::undecided)
            return true;
        // The writer has written less than tells the mark: it is waited for, a little
        // longer each time (2 ms to 64 ms).
        const timespec pause{0, wait};
        ::nanosleep(&pause, nullptr);
        wait = std::min(wait * 2, 64'000'000L);
    }
}

int opennamed(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A short count does not tell the end of the file from a failed read, so callers compare it with
// n. The descriptor's own position is not moved.
std::size_t readat(int fd, void* to, std::size_t n, std::uint64_t at) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r =
            ::pread(fd, static_cast<char*>(to) + got, n - got, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

int unnamedtemporary() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
#ifdef O_TMPFILE
    // The file never has a name this way. Where the file system does not support it, the open
    // fails and the named route below is taken.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = (dir / "qk-table-XXXXXX").string();
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    // Unlinking at once leaves the descriptor as the file's only hold, so its space is freed when
    // the last descriptor on it is closed.
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

std::string descriptorpath(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // The link is handed out only if it leads to the same file as fd. It holds only while fd stays
    // open, and within this process.
    const fileid a = fileidof(fd), b = fileidofpath(link);
    return a.same(b) ? link : std::string();
}

int gunziptotemporary(int fd, const std::string& name, std::string& error) {
    error.clear();
    const int out = unnamedtemporary();
    if (out < 0) {
        error = "Cannot read \"" + name +
                "\": no temporary file for its uncompressed bytes: " + std::strerror(errno);
        return -1;
    }
    std::vector<unsigned char> in(1 << 16), buffer(1 << 16);
    std::uint64_t written = 0;
    bool eof = false;
    // Overwrites the input buffer, so it may be called only when avail_in is 0. A read of zero
    // bytes sets eof, after which no further read is tried.
    const auto fill = [&](z_stream& z) {
        ssize_t r = 0;
        do {
            r = ::read(fd, in.data(), in.size());
        } while (r < 0 && errno == EINTR);
        if (r < 0) return false;
        eof = r == 0;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(r);
        return true;
    };
    // The message is built before this body runs, so its errno text is taken before close can
    // change it.
    const auto fail = [&](std::string message) {
        error = std::move(message);
        ::close(out);
        return -1;
    };
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return fail("Cannot read \"" + name + "\": zlib cannot start");
    // Declared only after inflateInit2 has succeeded, so that every later return releases zlib's
    // state exactly once.
    struct ender {
        z_stream& z;
        ~ender() { inflateEnd(&z); }
    } end{z};
    for (;;) {
        if (z.avail_in == 0 && !eof && !fill(z))
            return fail("Cannot read \"" + name + "\": " + std::strerror(errno));
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        const int r = inflate(&z, Z_NO_FLUSH);
        const std::size_t n = buffer.size() - z.avail_out;
        if (n > 0 && !writeall(out, reinterpret_cast<const char*>(buffer.data()), n))
            return fail("Cannot read \"" + name + "\": its uncompressed bytes do not fit in a " +
                        "temporary file: " + std::strerror(errno));
        written += n;
        if (r == Z_STREAM_END) {
            // Another member may follow (a concatenated gzip file); other bytes after the
            // data are ignored, as gzip ignores them.
            if (z.avail_in == 0 && !eof && !fill(z))
                return fail("Cannot read \"" + name + "\": " + std::strerror(errno));
            // A first byte of 0x1f is enough to go on with another member; zero padding, for
            // instance, ends the loop.
            if (z.avail_in == 0 || z.next_in[0] != 0x1f) break;
            // The reset leaves next_in and avail_in alone, so the bytes already read carry on as
            // the next member.
            inflateReset(&z);
        } else if (r == Z_BUF_ERROR && z.avail_in == 0 && eof) {
            // No progress, no input and end of file together mean the stream stopped early; an
            // empty input ends here too, with 0 bytes. Z_BUF_ERROR without eof just leads to
            // another fill.
            return fail("gzip file \"" + name + "\" is cut short (truncated?) after " +
                        std::to_string(written) + " uncompressed bytes");
        } else if (r != Z_OK && r != Z_BUF_ERROR) {
            return fail(
                "gzip file \"" + name + "\" is damaged after " + std::to_string(written) +
                " uncompressed bytes: " + (z.msg ? z.msg : "zlib error " + std::to_string(r)));
        }
    }
    // Writing left the position at the end, and the caller reads from the start.
    if (::lseek(out, 0, SEEK_SET) != 0)
        return fail("Cannot read \"" + name + "\": " + std::strerror(errno));
    return out;
}

}  // namespace quorvel

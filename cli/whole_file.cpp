// Writing a file whole or not at all: through a temporary file beside it,
// renamed over it at the end, so that a program reading it never sees half
// of one.
#include "cli/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

std::string folderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static bool writeAll(int fd, const std::string& bytes)
{
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= std::size_t(n);
    }
    return true;
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string* error)
{
    if (path == "-") {
        if (!writeAll(STDOUT_FILENO, bytes)) {
            *error = std::string("standard output: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::string temporary = folderOf(path) + "/." + baseName(path) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        *error = path + ": cannot write beside it: " + std::strerror(errno);
        return false;
    }
    // The permissions an ordinary new file gets, or those of the file replaced.
    struct stat old;
    mode_t mode;
    if (stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = writeAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    saved = saved ? saved : errno;
    ::unlink(temporary.c_str());
    *error = path + ": " + std::strerror(saved);
    return false;
}

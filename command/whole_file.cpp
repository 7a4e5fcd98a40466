// Writing a file whole or not at all, so that nothing is lost: each target
// judged before anything is written, the bytes put in an unnamed temporary
// file where the file system allows (a named one otherwise, removed if the
// program is interrupted), and the whole set renamed into place together.
#include "command/whole_file.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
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

std::string fileExtension(const std::string& name)
{
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return "";
    return lowerCase(name.substr(dot + 1));
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string outputNameProblem(const std::string& out, const char* command, const char* extension)
{
    std::string given = fileExtension(out);
    if (out == "-" || given.empty() || given == extension)
        return "";
    return out + ": '." + given + "' names no format grs " + command + " writes; end OUT with ." + extension
           + ", or with no extension";
}

namespace {

enum TargetKind { targetStdout, targetMissing, targetRegular, targetInPlace };

struct Target {
    std::string given;      // the name as the user gave it, for messages
    std::string real;       // where the bytes end up, symlinks followed
    TargetKind kind;
    mode_t mode;            // the new file's permissions
    uid_t owner;
    gid_t group;
    std::string temporary;  // the temporary file's name, once it has one
    int slot;               // its place in the list removed on a signal
    std::string backup;     // a second name of the file replaced
    bool replaced;
    int unnamed;            // an unnamed temporary file, whole, not yet named; -1 when none
};

}  // namespace

static bool sourceKnown = false;
static dev_t sourceDevice;
static ino_t sourceInode;

void protectSource(const std::string& name)
{
    struct stat status;
    if (name != "-" && stat(name.c_str(), &status) == 0) {
        sourceKnown = true;
        sourceDevice = status.st_dev;
        sourceInode = status.st_ino;
    }
}

// The named temporary files that exist now, removed by the signal handler.
// Each slot is filled before it is marked used, so the handler never reads
// half a name.
constexpr int cleanupSlots = 16;
static char cleanupNames[cleanupSlots][PATH_MAX];
static volatile sig_atomic_t cleanupUsed[cleanupSlots];
static const int cleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

static void removeTemporaries(int signal)
{
    for (int i = 0; i < cleanupSlots; i++)
        if (cleanupUsed[i])
            unlink(cleanupNames[i]);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

static void installCleanup()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Past a file size limit (ulimit -f) a write would end the process by
    // SIGXFSZ, with nothing said; ignored, the write fails with EFBIG and is
    // told as any other failed write, the old file kept.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal : cleanupSignals) {
        struct sigaction action = {};
        // A signal the caller ignores (nohup) stays ignored.
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = removeTemporaries;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

static void blockSignals(bool block)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : cleanupSignals)
        sigaddset(&set, signal);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

static int remember(const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < cleanupSlots; i++) {
        if (cleanupUsed[i])
            continue;
        std::memcpy(cleanupNames[i], name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        cleanupUsed[i] = 1;
        return i;
    }
    return -1;
}

static void forget(int* slot)
{
    if (*slot >= 0)
        cleanupUsed[*slot] = 0;
    *slot = -1;
}

// A short name, so that the longest name the file system allows can still
// be written beside: ".grs-" and six letters or digits.
static std::string temporaryName(const std::string& folder)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long state = 0;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    state = state * 6364136223846793005ULL + 1442695040888963407ULL
            + static_cast<unsigned long long>(now.tv_nsec) + static_cast<unsigned long long>(getpid());
    std::string name = folder + "/.grs-";
    unsigned long long bits = state >> 16;
    for (int i = 0; i < 6; i++, bits /= 62)
        name += letters[bits % 62];
    return name;
}

static bool writeAll(int fd, const char* at, std::size_t left)
{
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        at += n;
        left -= std::size_t(n);
    }
    return true;
}

// What a file is written with: bytes held whole, or a stream that makes them.
struct Content {
    const std::string* bytes;
    const ByteStream* stream;
};

static bool putBytes(void* sink, const char* at, std::size_t count)
{
    return writeAll(*static_cast<int*>(sink), at, count);
}

static bool writeContent(int fd, const Content& content)
{
    if (content.bytes != nullptr)
        return writeAll(fd, content.bytes->data(), content.bytes->size());
    return content.stream->write(content.stream->context, putBytes, &fd);
}

static bool failWith(std::string* error, const std::string& name, const std::string& why)
{
    *error = name + ": " + why;
    return false;
}

// What the name leads to decides how it is written.
static bool judgeTarget(const struct stat& status, bool alone, Target* target, std::string* error)
{
    const std::string& path = target->given;
    if (sourceKnown && status.st_dev == sourceDevice && status.st_ino == sourceInode)
        return failWith(error, path, "is the source itself; name another output");
    if (S_ISREG(status.st_mode)) {
        target->kind = targetRegular;
        target->mode = status.st_mode & 07777;
        target->owner = status.st_uid;
        target->group = status.st_gid;
        return true;
    }
    if (S_ISDIR(status.st_mode))
        return failWith(error, path, "is a folder; name a file to write");
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        if (!alone)
            return failWith(error, path, "is a device or a FIFO, and this format writes several files");
        target->kind = targetInPlace;
        return true;
    }
    return failWith(error, path, S_ISBLK(status.st_mode) ? "is a block device; grs does not write disks"
                                                        : "is a socket, not a file to write");
}

// Follows symlinks to the name that is written, and judges what is there.
static bool resolveTarget(const std::string& path, bool alone, Target* target, std::string* error)
{
    *target = Target{path, path, targetMissing, 0, 0, 0, "", -1, "", false, -1};
    if (path == "-") {
        if (!alone)
            return failWith(error, path, "standard output takes one file only; name OUT");
        target->kind = targetStdout;
        return true;
    }
    // A device, a FIFO or a socket is judged through the name as given: a
    // link to one may be a kernel's link (/dev/stdout) that names no file.
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return judgeTarget(status, alone, target, error);
    std::string name = path;
    for (int hops = 0;; hops++) {
        if (lstat(name.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return failWith(error, path, std::strerror(errno));
            std::string folder = folderOf(name);
            struct stat folderStatus;
            if (stat(folder.c_str(), &folderStatus) != 0)
                return failWith(error, path, std::string("cannot write beside it: ") + std::strerror(errno));
            if (!S_ISDIR(folderStatus.st_mode))
                return failWith(error, path, folder + " is not a folder");
            mode_t mask = umask(0);
            umask(mask);
            target->real = name;
            target->kind = targetMissing;
            target->mode = 0666 & ~mask;
            return true;
        }
        if (!S_ISLNK(status.st_mode))
            break;
        if (hops == 40)
            return failWith(error, path, std::strerror(ELOOP));
        std::string link(PATH_MAX, '\0');
        ssize_t n = readlink(name.c_str(), link.data(), link.size());
        if (n < 0)
            return failWith(error, path, std::strerror(errno));
        link.resize(std::size_t(n));
        name = link[0] == '/' ? link : folderOf(name) + "/" + link;
    }
    target->real = name;
    return judgeTarget(status, alone, target, error);
}

bool checkOutput(const std::string& path, bool alone, std::string* error)
{
    Target target;
    return resolveTarget(path, alone, &target, error);
}

// A device, a FIFO or standard output takes the bytes as they come.
static bool writeInPlace(const Target& target, const Content& bytes, std::string* error)
{
    int fd = STDOUT_FILENO;
    if (target.kind != targetStdout) {
        fd = open(target.real.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        struct stat status;
        if (fd >= 0 && (fstat(fd, &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
            close(fd);
            return failWith(error, target.given, "changed while it was written; nothing written");
        }
        if (fd < 0)
            return failWith(error, target.given, std::strerror(errno));
    }
    bool ok = writeContent(fd, bytes);
    int saved = errno;
    if (fd != STDOUT_FILENO && ::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok)
        return failWith(error, target.kind == targetStdout ? "standard output" : target.given,
                        std::strerror(saved));
    return true;
}

// Gives the unnamed file open on fd a temporary name in folder.
static bool nameUnnamed(int fd, const std::string& folder, Target* target)
{
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100; tries++) {
        std::string name = temporaryName(folder);
        blockSignals(true);
        int linked = linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST)
            linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0) {
            target->temporary = name;
            target->slot = remember(name);
        }
        int saved = errno;
        blockSignals(false);
        if (linked == 0)
            return true;
        if (saved != EEXIST) {
            errno = saved;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

static int openNamed(const std::string& folder, Target* target)
{
    for (int tries = 0; tries < 100; tries++) {
        std::string name = temporaryName(folder);
        blockSignals(true);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            target->temporary = name;
            target->slot = remember(name);
        }
        int saved = errno;
        blockSignals(false);
        if (fd >= 0 || saved != EEXIST) {
            errno = saved;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

static void discardTemporary(Target* target)
{
    if (!target->temporary.empty())
        unlink(target->temporary.c_str());
    target->temporary.clear();
    forget(&target->slot);
}

// The bytes, the permissions (and, where allowed, the owner) of the file
// replaced, all synced to disk.
static bool fillFile(int fd, const Target& target, const Content& bytes)
{
    if (!writeContent(fd, bytes) || fchmod(fd, target.mode) != 0)
        return false;
    // A change of owner clears the set-id bits: the mode is set again.
    if (target.kind == targetRegular && fchown(fd, target.owner, target.group) == 0
        && fchmod(fd, target.mode) != 0)
        return false;
    return fsync(fd) == 0;
}

// Names the unnamed temporary file a target holds, once the whole set is
// written. False when the file system gives it no name (or its close
// fails), with nothing left of it.
static bool nameWhole(Target* target)
{
    int fd = target->unnamed;
    target->unnamed = -1;
    bool linked = nameUnnamed(fd, folderOf(target->real), target);
    if (::close(fd) != 0 && linked)
        linked = false;
    if (!linked)
        discardTemporary(target);
    return linked;
}

static void closeUnnamed(Target* target)
{
    if (target->unnamed >= 0)
        ::close(target->unnamed);
    target->unnamed = -1;
}

// The bytes in a temporary file beside the target: an unnamed one, named
// only once it is whole, where the file system allows; a named one else.
// With keepUnnamed, a whole unnamed file stays open and unnamed in the
// target, so that a set of files is named only once all of it is written
// and a process killed before leaves no file behind.
static bool writeTemporary(Target* target, const Content& bytes, bool keepUnnamed, std::string* error)
{
    std::string folder = folderOf(target->real);
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return failWith(error, target->given, std::string("cannot write beside it: ") + std::strerror(errno));
    if (fd >= 0) {
        bool ok = fillFile(fd, *target, bytes);
        int saved = errno;
        if (ok && keepUnnamed) {
            target->unnamed = fd;
            return true;
        }
        bool linked = ok && nameUnnamed(fd, folder, target);
        if (::close(fd) != 0 && linked) {
            ok = linked = false;
            saved = errno;
        }
        if (linked)
            return true;
        discardTemporary(target);
        if (!ok)
            return failWith(error, target->given, std::strerror(saved));
        // Whole, but the file system gives it no name: written again, named.
    }
    fd = openNamed(folder, target);
    if (fd < 0)
        return failWith(error, target->given, std::string("cannot write beside it: ") + std::strerror(errno));
    bool ok = fillFile(fd, *target, bytes);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        discardTemporary(target);
        return failWith(error, target->given, std::strerror(saved));
    }
    return true;
}

static void syncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Renames every temporary file over its target; if one rename fails, the
// targets already replaced get their old files back. Once all are in
// place, the files named in gone are removed. Signals wait until the set
// is whole, one way or the other.
static bool renameSet(std::vector<Target>* targets, const std::vector<std::string>& gone, std::string* error)
{
    blockSignals(true);
    if (targets->size() > 1) {
        for (Target& target : *targets) {
            if (target.kind != targetRegular)
                continue;
            for (int tries = 0; tries < 100 && target.backup.empty(); tries++) {
                std::string name = temporaryName(folderOf(target.real));
                if (link(target.real.c_str(), name.c_str()) == 0)
                    target.backup = name;
                else if (errno != EEXIST)
                    break;
            }
        }
    }
    bool ok = true;
    for (Target& target : *targets) {
        if (std::rename(target.temporary.c_str(), target.real.c_str()) != 0) {
            ok = failWith(error, target.given, std::strerror(errno));
            break;
        }
        target.replaced = true;
        target.temporary.clear();
        forget(&target.slot);
    }
    for (Target& target : *targets) {
        if (!ok && target.replaced) {
            if (!target.backup.empty() && std::rename(target.backup.c_str(), target.real.c_str()) == 0)
                target.backup.clear();
            else if (target.kind == targetMissing)
                unlink(target.real.c_str());
        }
        if (!target.backup.empty())
            unlink(target.backup.c_str());
        discardTemporary(&target);
    }
    // The files of the old set that the new one has not, gone with it.
    if (ok)
        for (const std::string& name : gone)
            unlink(name.c_str());
    for (const Target& target : *targets)
        syncFolder(folderOf(target.real));
    blockSignals(false);
    return ok;
}

// The files named by paths, each with its bytes, written as writeOutputs
// says; pointers, so that a picture's text is never copied to be written.
static bool writeSet(const std::vector<const std::string*>& paths, const std::vector<Content>& bytes,
                     const std::vector<std::string>& gone,
                     std::string* error)
{
    installCleanup();
    std::vector<Target> targets(paths.size());
    for (std::size_t i = 0; i < paths.size(); i++)
        if (!resolveTarget(*paths[i], paths.size() == 1, &targets[i], error))
            return false;
    if (paths.size() == 1 && (targets[0].kind == targetStdout || targets[0].kind == targetInPlace))
        return writeInPlace(targets[0], bytes[0], error);
    bool several = paths.size() > 1;
    bool ok = true;
    for (std::size_t i = 0; i < paths.size() && ok; i++)
        ok = writeTemporary(&targets[i], bytes[i], several, error);
    // The whole set is written: each unnamed file gets its name now, or,
    // where the file system gives it none, is written again under one.
    for (std::size_t i = 0; i < paths.size() && ok; i++)
        if (targets[i].unnamed >= 0 && !nameWhole(&targets[i]))
            ok = writeTemporary(&targets[i], bytes[i], false, error);
    if (!ok) {
        for (Target& target : targets) {
            closeUnnamed(&target);
            discardTemporary(&target);
        }
        return false;
    }
    return renameSet(&targets, gone, error);
}

bool writeOutputs(const std::vector<OutputFile>& files, const std::vector<std::string>& gone,
                  std::string* error)
{
    std::vector<const std::string*> paths;
    std::vector<Content> bytes;
    for (const OutputFile& file : files) {
        paths.push_back(&file.path);
        bytes.push_back({&file.bytes, nullptr});
    }
    return writeSet(paths, bytes, gone, error);
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string* error)
{
    return writeSet({&path}, {{&bytes, nullptr}}, {}, error);
}

bool writeWholeStreamed(const std::string& path, const ByteStream& stream, std::string* error)
{
    return writeSet({&path}, {{nullptr, &stream}}, {}, error);
}

std::string followLinks(const std::string& path)
{
    std::string name = path;
    struct stat status;
    for (int hops = 0; hops < 40 && lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode); hops++) {
        std::string link(PATH_MAX, '\0');
        ssize_t n = readlink(name.c_str(), link.data(), link.size());
        if (n < 0)
            break;
        link.resize(std::size_t(n));
        name = link[0] == '/' ? link : folderOf(name) + "/" + link;
    }
    return name;
}

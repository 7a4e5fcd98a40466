// grs view's slots: each file named put into its slot of the private folder,
// linked or imported, and imported again when it changes; the bundled
// pictures in the slots left over. And the starting of programs, the viewer
// and grs import, as grs view starts them.
#include "cli/view_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command/command.h"
#include "command/slots.h"
#include "command/whole_file.h"
#include "grs/examine.h"

extern char** environ;

const int viewSignals[viewSignalCount] = {SIGINT, SIGTERM, SIGHUP, SIGCHLD};

int spawnProgram(pid_t* pid, const char* path, posix_spawn_file_actions_t* actions,
                        char* const* arguments)
{
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : viewSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_t attributes;
    int failed = posix_spawnattr_init(&attributes);
    if (failed == 0) {
        if ((failed = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) == 0
            && (failed = posix_spawnattr_setsigmask(&attributes, &none)) == 0
            && (failed = posix_spawnattr_setsigdefault(&attributes, &defaults)) == 0)
            failed = posix_spawn(pid, path, actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_destroy(actions);
    return failed;
}

int awaitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

static std::string readBack(int fd)
{
    std::string text;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return text;
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(chunk, size_t(got));
    }
    return text;
}

// Why grs import made no picture, from what it said: its first message but
// its notes, without its own prefix and the file's name.
static std::string importProblem(const std::string& said, const char* given, int status)
{
    const std::string prefix = "grs import: ";
    const std::string named = visibleText(given) + ": ";
    for (size_t at = 0; at < said.size();) {
        size_t end = said.find('\n', at);
        if (end == std::string::npos)
            end = said.size();
        std::string line = said.substr(at, end - at);
        at = end + 1;
        if (line.rfind(prefix, 0) != 0 || line.rfind(prefix + "note: ", 0) == 0)
            continue;
        line.erase(0, prefix.size());
        if (line.rfind(named, 0) == 0)
            line.erase(0, named.size());
        // What no reader of grs import recognises.
        if (line.rfind("not a drawing or map grs can read", 0) == 0)
            return "not a GRS picture, and no reader takes it";
        return "not a GRS picture, and grs import makes none of it: " + line;
    }
    return "not a GRS picture, and grs import failed (wait status " + std::to_string(status) + ")";
}

// Imports the file into the slot's name, with import's defaults: grs import
// writes the picture beside it and renames it into place, so the viewer
// never reads half of one. False with the reason in why.
static bool importInto(const ViewRun& run, int slot, const char* given, std::string* why)
{
#ifdef GRS_CONVERTER
    std::string converter = run.self + "/" GRS_CONVERTER;
    std::string target = run.folder + "/" + pictureFiles[slot];
    // "--": a name that begins with "-" is a name.
    const char* arguments[] = {converter.c_str(), "import", "-o", target.c_str(), "--", given, nullptr};
    int said = memfd_create("grs-import-messages", MFD_CLOEXEC);
    if (said < 0) {
        *why = std::string("cannot import it: ") + std::strerror(errno);
        return false;
    }
    // Its input and output lead nowhere; what it says is kept to be read.
    posix_spawn_file_actions_t actions;
    int failed = posix_spawn_file_actions_init(&actions);
    pid_t pid = -1;
    if (failed == 0) {
        if ((failed = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0)) == 0
            && (failed = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0)) == 0
            && (failed = posix_spawn_file_actions_adddup2(&actions, said, 2)) == 0)
            failed = spawnProgram(&pid, converter.c_str(), &actions, const_cast<char* const*>(arguments));
        else
            posix_spawn_file_actions_destroy(&actions);
    }
    if (failed != 0) {
        close(said);
        *why = "cannot run " + converter + ": " + std::strerror(failed);
        return false;
    }
    int status = awaitChild(pid);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == exitClean) {
        close(said);
        return true;
    }
    *why = importProblem(readBack(said), given, status);
    close(said);
    return false;
#else
    (void)run;
    (void)slot;
    (void)given;
    *why = "not a GRS picture, and grs import is not built here";
    return false;
#endif
}

static void ignoreDiagnostic(const GrsDiagnostic*, void*) {}

// Whether the open file reads as a GRS picture: its header, its extent and
// its polyline count, as the viewer reads them.
static bool readsAsPicture(int descriptor)
{
    // 64 KB of buffer: kept off the stack.
    static GrsReader reader;
    grsStartDescriptor(&reader, descriptor);
    GrsExamination examination = {};
    grsExamine(&reader, ignoreDiagnostic, nullptr, &examination, nullptr);
    return examination.headerEnded && examination.extentRead && examination.countRead;
}

// Watches the folder of the imported file for a new version of it: written
// in place, renamed over it, or only touched.
static void watchSource(ViewRun* run, ViewSlot* slot)
{
    char real[PATH_MAX];
    std::string source = realpath(slot->given, real) != nullptr ? std::string(real) : absoluteName(slot->given);
    if (run->changes < 0)
        run->changes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (run->changes < 0) {
        std::fprintf(stderr, "grs view: %s: its changes cannot be followed: %s\n",
                     visibleText(slot->given).c_str(), std::strerror(errno));
        return;
    }
    slot->watchedName = baseName(source);
    slot->watch = inotify_add_watch(run->changes, folderOf(source).c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB);
    if (slot->watch < 0)
        std::fprintf(stderr, "grs view: %s: its changes cannot be followed: %s\n",
                     visibleText(slot->given).c_str(), std::strerror(errno));
}

// Puts the file into the slot: linked when it is a GRS picture, by its name
// or by what it holds, else imported. False with the reason in why, the
// slot then left empty.
static bool fillSlot(ViewRun* run, int index, std::string* why)
{
    ViewSlot* slot = &run->slots[index];
    const char* reason = "";
    int descriptor = openFileToRead(slot->given, &reason);
    if (descriptor < 0) {
        *why = reason;
        return false;
    }
    struct stat status;
    bool empty = fstat(descriptor, &status) == 0 && status.st_size == 0;
    bool picture = !empty && (fileExtension(slot->given) == "grs" || readsAsPicture(descriptor));
    close(descriptor);
    if (empty) {
        *why = "empty";
        return false;
    }
    if (picture) {
        slot->kind = slotLinked;
        return linkSlot(run->folder, index, absoluteName(slot->given), why);
    }
    if (!importInto(*run, index, slot->given, why))
        return false;
    slot->kind = slotImported;
    watchSource(run, slot);
    return true;
}

void importChanges(ViewRun* run)
{
    alignas(inotify_event) char events[4096];
    for (;;) {
        ssize_t got = read(run->changes, events, sizeof events);
        if (got <= 0)
            return;
        bool changed[pictureCount] = {};
        for (char* at = events; at < events + got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            for (int index = 0; index < pictureCount; index++) {
                const ViewSlot& slot = run->slots[index];
                if (slot.kind == slotImported && slot.watch == event->wd && event->len > 0
                    && slot.watchedName == event->name)
                    changed[index] = true;
            }
            at += sizeof(inotify_event) + event->len;
        }
        for (int index = 0; index < pictureCount; index++) {
            std::string why;
            if (changed[index] && !importInto(*run, index, run->slots[index].given, &why))
                std::fprintf(stderr, "grs view: %s: %s; the last picture made of it stays\n",
                             visibleText(run->slots[index].given).c_str(), why.c_str());
        }
    }
}

bool fillSlots(ViewRun* run, const std::vector<const char*>& files)
{
    for (int index = 0; index < pictureCount; index++)
        run->slots[index] = {slotFree, nullptr, {}, -1};
    for (size_t index = 0; index < files.size(); index++) {
        ViewSlot* slot = &run->slots[index];
        slot->given = files[index];
        std::string why;
        if (!fillSlot(run, int(index), &why)) {
            slot->kind = slotEmpty;
            std::fprintf(stderr, "grs view: %s: %s\n", visibleText(slot->given).c_str(), why.c_str());
        }
    }
    // A slot named but empty keeps no name: the viewer shows it as a
    // picture that does not open.
    std::string bundled = bundledPictures(run->self);
    for (int index = 0; index < pictureCount; index++) {
        std::string why;
        if (run->slots[index].kind == slotFree
            && !linkSlot(run->folder, index, bundled + "/" + pictureFiles[index], &why)) {
            std::fprintf(stderr, "grs view: %s\n", why.c_str());
            return false;
        }
    }
    return true;
}

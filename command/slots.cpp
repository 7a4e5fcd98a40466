// The slot folder of grs view and grs render --window: made private, filled
// with links, emptied and removed again. The build passes each program the
// places it looks in: GRS_BUILD_FOLDER, where the build put it;
// GRS_SOURCE_PICTURES, the source tree's pictures; GRS_INSTALLED_PICTURES,
// the installed pictures relative to where it is installed.
#include "command/slots.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "grs/layout.h"

// Takes the reason from errno, so call it before anything else can change that.
static std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool programFolder(std::string* folder, std::string* error)
{
    char self[PATH_MAX];
    // readlink writes no terminator; the byte held back is for the one added below.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *error = systemError("cannot find the program itself");
        return false;
    }
    self[length] = '\0';
    *folder = self;
    // "/usr/bin/grs" becomes "/usr/bin", without a slash at the end.
    folder->erase(folder->rfind('/'));
    return true;
}

bool inBuildTree(const std::string& folder)
{
    // Compared by device and inode, so another spelling of the path or a link to the folder still
    // matches. If either cannot be looked up, the program counts as installed.
    struct stat here, built;
    return stat(folder.c_str(), &here) == 0 && stat(GRS_BUILD_FOLDER, &built) == 0
           && here.st_dev == built.st_dev && here.st_ino == built.st_ino;
}

std::string bundledPictures(const std::string& folder)
{
    if (inBuildTree(folder))
        return GRS_SOURCE_PICTURES;
    return folder + "/" GRS_INSTALLED_PICTURES;
}

bool makeSlotFolder(std::string* folder, std::string* error)
{
    // A variable that is unset, empty or not an absolute path is passed over for the next choice.
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    if (base == nullptr || base[0] != '/')
        base = std::getenv("TMPDIR");
    if (base == nullptr || base[0] != '/')
        base = "/tmp";
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
    std::string pattern = std::string(base) + "/grs-view-XXXXXX";
    // mkdtemp makes it 0700.
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = systemError("cannot make a folder in " + std::string(base));
        return false;
    }
    *folder = pattern;
    return true;
}

std::string absoluteName(const char* name)
{
    // A relative link target is looked up from the link's own folder, not from where the user
    // stands, so linkSlot needs absolute names. Without a current folder the name is returned as
    // given.
    if (name[0] == '/')
        return name;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr)
        return name;
    return std::string(here) + "/" + name;
}

bool linkSlot(const std::string& folder, int slot, const std::string& target, std::string* error)
{
    // The slot is not checked here: it must be from 0 to pictureCount - 1. The target need not
    // exist for the link to be made.
    std::string name = folder + "/" + pictureFiles[slot];
    if (symlink(target.c_str(), name.c_str()) != 0) {
        *error = systemError("cannot link " + name);
        return false;
    }
    return true;
}

bool removeSlotFolder(const std::string& folder, std::string* error)
{
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) {
        *error = systemError("cannot open " + folder);
        return false;
    }
    // A failure does not stop the clearing; error keeps the first one only.
    bool removed = true;
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    // Only files are ever made in it: links, pictures and an import's
    // temporary file beside one.
    for (dirent* entry; (entry = readdir(entries)) != nullptr; errno = 0) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // An entry already gone (ENOENT) counts as removed.
        if (unlinkat(dirfd(entries), entry->d_name, 0) != 0 && errno != ENOENT && removed) {
            *error = systemError("cannot remove " + folder + "/" + entry->d_name);
            removed = false;
        }
    }
    if (errno != 0 && removed) {
        *error = systemError("cannot read " + folder);
        removed = false;
    }
    closedir(entries);
    if (rmdir(folder.c_str()) != 0 && removed) {
        *error = systemError("cannot remove " + folder);
        removed = false;
    }
    return removed;
}

bool makeWindowFolder(const char* picture, std::string* folder, std::string* error)
{
    std::string self;
    // The program is found first, so that a failure there leaves no folder behind.
    if (!programFolder(&self, error) || !makeSlotFolder(folder, error))
        return false;
    std::string bundled = bundledPictures(self);
    bool linked = linkSlot(*folder, 0, absoluteName(picture), error);
    // Stops at the first link that fails, which leaves its reason in error.
    for (int slot = 1; slot < pictureCount && linked; slot++)
        linked = linkSlot(*folder, slot, bundled + "/" + pictureFiles[slot], error);
    if (linked)
        return true;
    // A failure to clean up is kept apart, so that error still says why the link failed. The
    // folder's name stays set, so use it only after true.
    std::string ignored;
    removeSlotFolder(*folder, &ignored);
    return false;
}

// A folder that stands for the viewer's current folder: private to the user,
// holding the four names of the picture table, each a link to the picture
// that slot shows (or, for grs view, a picture imported into it). The viewer
// started there reads them as it reads its own; grs view and grs render
// --window fill it the same way, so that the two show the same window.
#pragma once

#include <string>

// The folder this program lies in, from /proc/self/exe. False with the
// reason in error when it cannot be found.
bool programFolder(std::string* folder, std::string* error);

// Whether this program runs from the build tree it was built in (rather
// than from an installation): its folder is the one the build put it in.
bool inBuildTree(const std::string& folder);

// The bundled pictures: the installed share/vantrel/pictures, found from the
// program's folder, or the source tree's pictures/ in the build tree.
std::string bundledPictures(const std::string& folder);

// A new empty folder, mode 0700, under $XDG_RUNTIME_DIR, else $TMPDIR, else
// /tmp. False with the reason in error.
bool makeSlotFolder(std::string* folder, std::string* error);

// The name as an absolute path, against the current folder; its own links
// are left as they are, so that what it names is looked up on every read.
std::string absoluteName(const char* name);

// Links the slot's name in the folder to target. False with the reason in
// error.
bool linkSlot(const std::string& folder, int slot, const std::string& target, std::string* error);

// Removes what the folder holds (links are removed, never followed), then
// the folder. False with the reason in error when something stays.
bool removeSlotFolder(const std::string& folder, std::string* error);

// The folder grs render --window draws in: a new slot folder with the
// picture in the first slot and the bundled pictures in the others, as
// grs view fills it for one picture. False with the reason in error, having
// removed what it made.
bool makeWindowFolder(const char* picture, std::string* folder, std::string* error);

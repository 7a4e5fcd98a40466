// grs view's slots and the programs it starts: shared by the command
// (view.cpp) and the filling of its folder (view_files.cpp).
#pragma once

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/types.h>

#include "grs/layout.h"

// What a slot shows. An imported slot's source is watched in its folder, by
// the name it has there (its links followed, so that an edit of the file
// they lead to is seen).
enum SlotKind { slotFree, slotEmpty, slotLinked, slotImported };

struct ViewSlot {
    SlotKind kind;
    const char* given;
    std::string watchedName;
    int watch;
};

// The run: the folder, the viewer, and the descriptors the command waits on.
struct ViewRun {
    std::string self;    // grs's own folder
    std::string folder;
    ViewSlot slots[pictureCount];
    int signals;         // signalfd of viewSignals
    int changes;         // inotify, or -1 when nothing is imported
    pid_t viewer;
};

// The signals grs view takes itself, through a signalfd: SIGCHLD tells it
// the viewer ended; the others are passed on to the viewer, whose end then
// ends the command.
constexpr int viewSignalCount = 4;
extern const int viewSignals[viewSignalCount];

// Starts the program on the arguments with the file actions (made ready by
// the caller, and destroyed here), with the signal mask and the
// dispositions of viewSignals as a shell would hand them on. 0, or the
// error number.
int spawnProgram(pid_t* pid, const char* path, posix_spawn_file_actions_t* actions, char* const* arguments);

// Waits for a child that ends soon (an import): its wait status, or -1.
int awaitChild(pid_t pid);

// Puts each file into its slot of run's folder, in order, saying on standard
// error why for each that cannot be shown (its slot then stays empty), and
// links the slots left over to the bundled pictures. False when the folder
// cannot be filled.
bool fillSlots(ViewRun* run, const std::vector<const char*>& files);

// Imports again every file whose folder reports a new version of it.
void importChanges(ViewRun* run);

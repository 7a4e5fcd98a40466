// The open rule for pictures. A FIFO would block the open until a writer
// came, an endless device would feed the header skip for ever, and a folder
// opens but holds no text: each of those is refused like a missing file.
#include "grs/open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int grsOpenPicture(const char* name)
{
    // Non-blocking so that opening a FIFO with no writer returns at once;
    // no controlling terminal is taken on if the name is a terminal.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // What was opened is judged by its descriptor, not by the name again,
    // so nothing can swap the file between the check and the read.
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    // A regular file's reads do not block anyway; the flag goes so that the
    // reads see the file as any blocking reader would.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

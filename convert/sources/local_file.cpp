// The checks that a source is a local file (see local_file.h).
#include "convert/sources/local_file.h"

#include <unistd.h>

#include "command/command.h"

bool namesVirtualFile(const std::string& name)
{
    return name.rfind("/vsi", 0) == 0 || name.find(":/vsi") != std::string::npos;
}

bool checkSourceFile(const std::string& name, std::string* error)
{
    const char* why = "";
    int descriptor = openFileToRead(name.c_str(), &why);
    if (descriptor < 0) {
        *error = name + ": " + why;
        return false;
    }
    close(descriptor);
    return true;
}

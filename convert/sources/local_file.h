// What makes a source a local file grs import reads: no name GDAL would
// open through one of its virtual file systems, and a regular file that
// can be read. Plain file checks, made before any library is loaded.
#pragma once

#include <string>

// Whether GDAL would open the name through one of its virtual file systems
// (/vsicurl/ and the other network ones, and the archive ones that can wrap
// them), a driver prefix ("GPKG:/vsi...") in front or not.
bool namesVirtualFile(const std::string& name);

// Whether the source names a local regular file that can be read; false
// with "NAME: why" ("Permission denied", "not a regular file") otherwise.
bool checkSourceFile(const std::string& name, std::string* error);

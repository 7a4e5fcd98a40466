// Reading sources where they lie, and only what was named: regular files,
// never blocking on a FIFO or a device, through an allow-list of file
// formats, with GDAL's network access turned off.
#pragma once

#include <string>

#include <gdal_priv.h>

#include "convert/sources/local_file.h"

// Turns off every way GDAL would reach the network through HTTP: fetches (a
// CRS given as a link, a schema, a style) are refused. Once per run, before
// any source is opened.
void keepGdalLocal();

// Opens a local file as a vector dataset through one of the file formats
// grs reads. Null with error set, which says why a format was refused
// (a VRT, a web service or a database names sources of its own).
GDALDatasetUniquePtr openLocalDataset(const std::string& name, std::string* error);

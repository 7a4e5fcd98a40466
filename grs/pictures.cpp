// The picture table on its own, GL-free, so that the grs programs and the
// end-to-end tests, which fill a folder with these names, take them from
// where the viewer does.
#include "grs/layout.h"

const char* const pictureFiles[pictureCount] = {"bronto.grs", "rex.grs", "dragon.grs", "usa.grs"};

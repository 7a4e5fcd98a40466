// The picture table on its own, GL-free, so that the end-to-end tests and
// grs view, which fills a folder with these names, can take them from it too.
#include "view/view.h"

const char* const pictureFiles[pictureCount] = {"bronto.grs", "rex.grs", "dragon.grs", "usa.grs"};

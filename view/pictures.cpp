// The picture table on its own, GL-free, so that the end-to-end tests can
// take the names from it too. It starts with the bundled names; the pictures
// named on the command line take the first slots before the window opens.
#include "view/view.h"

const char* pictureFiles[pictureCount] = {"bronto.grs", "rex.grs", "dragon.grs", "usa.grs"};

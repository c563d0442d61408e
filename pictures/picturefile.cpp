#include "picturefile.h"

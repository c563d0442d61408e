#include "preffile.h"

#include "picturesource.h"

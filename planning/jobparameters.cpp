#include "jobparameters.h"

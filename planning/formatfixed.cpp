#include "formatfixed.h"

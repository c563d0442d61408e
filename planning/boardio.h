#pragma once
// The run's ports under their former name, for the window's pane and event pump until they
// include runports.h themselves.

#include "runports.h"

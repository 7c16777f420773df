// The console toolkit: screen, colours, pictures, input, and the widgets
// the program's windows are made of.
#pragma once

#include "platform/console/backend.h"
#include "platform/console/colour.h"
#include "platform/console/console_core.h"
#include "platform/console/key.h"

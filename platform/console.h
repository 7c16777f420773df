// The console toolkit: screen, colours, pictures, input, and the widgets
// the program's windows are made of.
#pragma once

#include "platform/base/picture.h"
#include "platform/console/alert.h"
#include "platform/console/backend.h"
#include "platform/console/browser.h"
#include "platform/console/colour.h"
#include "platform/console/console_core.h"
#include "platform/console/field_entry.h"
#include "platform/console/get_set_block.h"
#include "platform/console/key.h"
#include "platform/console/memo_view.h"
#include "platform/console/pick_list.h"
#include "platform/console/terminal_backend.h"
#include "platform/console/text_wrap.h"

// The table storage engine: one dBase III table with NTX indexes, the
// expression language over its fields, record passes and copies.
#pragma once

#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/engine/copy_out.h"
#include "platform/engine/csv_line.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/expr/key_text.h"
#include "platform/engine/field_block.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/engine/record_order.h"
#include "platform/engine/record_pass.h"
#include "platform/engine/table.h"

#include "core/mem/rollback_stack.h"

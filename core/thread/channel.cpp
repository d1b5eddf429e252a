#include "core/thread/channel.h"

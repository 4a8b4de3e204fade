#pragma once

// ShowInfo lives with the other shared messages (library velora_messages).
#include "messages/show_info.h"

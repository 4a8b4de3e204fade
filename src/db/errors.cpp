#include "db/errors.h"

// Error types are header-only; this unit anchors them in the library.

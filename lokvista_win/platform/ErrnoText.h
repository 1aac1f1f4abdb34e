#pragma once

#include <QString>

// The English text of an errno value, or of a writer's own code, for logs and records (wholefile::describe):
// "Unknown error code: %1" when the C library has none. Thread-safe.
QString errnoText(int code);

#pragma once

#include <Mirtavel/IKvError.h>

// A record that names a function other than the one it is made in: a helper or a worker lambda making the
// record of the public operation it serves.
#define KV_ERROR_AT(function, code, title, ...)                                                                        \
    ::Mirtavel::IKvError::MallocError(__FILE__, __LINE__, (function), (code), (title), __VA_ARGS__)
#define KV_SUCCEED_AT(function)                                                                                        \
    KV_ERROR_AT((function), ::Mirtavel::KvErrorCodeSucceed, "Succeed", "%s", "Operation was succeed")
#define KV_ERRNO_ERROR_AT(function, error) ::Mirtavel::IKvError::MallocWinError((error), __FILE__, __LINE__, (function))

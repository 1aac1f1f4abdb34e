#pragma once

namespace Mirtavel
{
// The machine's facts, read from the system anew at every question: the object holds no data, so making
// it while the library loads costs nothing and cannot fail.
class KvSystemInfoLinux final
{
public:
    KvSystemInfoLinux() = default;
};
} // namespace Mirtavel

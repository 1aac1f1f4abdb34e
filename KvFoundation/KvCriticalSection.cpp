#include "KvCriticalSection.h"

namespace Mirtavel
{
std::shared_ptr<IKvCriticalSection> IKvCriticalSection::MallocCriticalSection()
{
    return std::make_shared<KvCriticalSection>();
}
} // namespace Mirtavel

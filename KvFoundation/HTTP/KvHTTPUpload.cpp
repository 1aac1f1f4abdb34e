/*
 * The upload factory makes no object: it ignores both arguments and returns null.
 */
#include <Mirtavel/IKvHTTPUpload.h>

namespace Mirtavel
{
std::shared_ptr<IKvHTTPUpload> IKvHTTPUpload::MallocHTTPUpload(const std::string &, const std::string &)
{
    return nullptr;
}
} // namespace Mirtavel

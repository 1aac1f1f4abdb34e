#pragma once

#include <string>

namespace Mirtavel
{
// The update endpoint of a brand ("Quorix" or "Zerpani", exactly), read from its setting now:
// "<base>/API/update_information/", or "" for any other brand and for a base that is empty or not usable
// (only https, or http to a loopback address; no path, query, fragment or user part).
std::string KvUpdateEndpoint(const std::string &brand);

// Whether a URL the server named may be fetched: https with a host, or plain http to a loopback address.
bool KvIsSecureOrLoopbackUrl(const std::string &url);

// The device id sent with every request: 64 lower-case hex digits, the SHA-256 of the machine's id and a
// fixed application text, never the id itself. A machine without an id uses a random UUID made once and
// kept in the settings store instead. The same for every request on one machine.
std::string KvDeviceId();
} // namespace Mirtavel

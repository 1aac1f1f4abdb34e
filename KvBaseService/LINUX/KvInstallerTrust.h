#pragma once

#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include <sys/types.h>

namespace Mirtavel
{
// The downloaded installer stands in for a signed Windows program: the file ends with the 64-byte Ed25519
// signature of every byte before it, then the 8 ASCII bytes "KVEDSIG1". The signer must be the publisher,
// whose raw 32-byte public key (base64) is compiled in from the build setting KV_UPDATE_PUBLIC_KEY; only a
// test build also reads the environment variable of that name. Without a key no installer ever verifies.

// The code of a verification that could not be made: OpenSSL (loaded at the first check) is missing.
constexpr int32_t KvInstallerCryptoUnavailable = 0x4C4942; // 'LIB'
// Why OpenSSL could not be loaded (the loader's words); "" when it was.
std::string KvCryptoLoadFailure();

// What the verified file was, so that the path can be checked to still name it when it is started.
struct KvInstallerIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed {};
};

// Verifies the regular file at path through one descriptor, never following a link. Only once the signature
// holds is the trailer cut off and the file made executable for its owner (0700), through that descriptor;
// a failure changes nothing. Reads the whole file: not for the GUI thread.
std::shared_ptr<const IKvError> KvVerifyInstaller(const std::string &path, KvInstallerIdentity *identity);

// Starts exactly the file at path, checked to still be the verified one, as a program of its own: argv is the
// path alone, no shell, a session of its own, standard input, output and error on /dev/null and none of our
// other descriptors. It is never waited for.
std::shared_ptr<const IKvError> KvStartInstaller(const std::string &path, const KvInstallerIdentity &identity);
} // namespace Mirtavel

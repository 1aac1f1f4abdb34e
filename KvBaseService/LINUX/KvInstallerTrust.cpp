// The installer's trust check and start on Linux: an Ed25519 signature (OpenSSL 3) in place of Authenticode,
// posix_spawn in place of a shell start.
#include "KvInstallerTrust.h"

#include "KvUpdateSettings.h"

#include <QByteArray>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace Mirtavel
{
namespace
{
    constexpr char trailerMagic[] = "KVEDSIG1";
    constexpr size_t magicSize = sizeof trailerMagic - 1;
    constexpr size_t signatureSize = 64;
    constexpr size_t trailerSize = signatureSize + magicSize;
    constexpr int publicKeySize = 32;
    constexpr const char *title = "Verify installer";

    // The publisher's raw public key; empty when none is set or it is not 32 bytes of base64.
    QByteArray publisherKey()
    {
        QByteArray text = KV_UPDATE_PUBLIC_KEY_DEFAULT;
#ifdef KV_TEST_HOOKS
        // Test builds only: the tests' throw-away key.
        if (qEnvironmentVariableIsSet("KV_UPDATE_PUBLIC_KEY"))
            text = qgetenv("KV_UPDATE_PUBLIC_KEY");
#endif
        const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() != publicKeySize)
            return QByteArray();
        return decoded.decoded;
    }

    // OpenSSL is loaded for the first installer checked, not at every start of a program that links this
    // library: it is the largest library the program would otherwise load at its start. Never unloaded.
    struct Crypto {
        decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
        decltype(&EVP_PKEY_free) keyFree = nullptr;
        decltype(&EVP_MD_CTX_new) contextNew = nullptr;
        decltype(&EVP_MD_CTX_free) contextFree = nullptr;
        decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
        decltype(&EVP_DigestVerify) verify = nullptr;
        decltype(&OPENSSL_thread_stop) threadStop = nullptr; // optional
        bool loaded = false;
        std::string failure; // the loader's words when not loaded

        Crypto()
        {
            const char *name = "libcrypto.so.3";
#ifdef KV_TEST_HOOKS
            // Tests check without OpenSSL by naming a library that is not there.
            const QByteArray other = qgetenv("KV_TEST_CRYPTO_LIBRARY");
            if (!other.isEmpty())
                name = other.constData();
#endif
            ::dlerror();
            void *library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                const char *why = ::dlerror();
                failure = why ? why : std::string(name) + ": not loaded";
                return;
            }
            loaded = resolve(library, "EVP_PKEY_new_raw_public_key", newRawPublicKey)
                && resolve(library, "EVP_PKEY_free", keyFree) && resolve(library, "EVP_MD_CTX_new", contextNew)
                && resolve(library, "EVP_MD_CTX_free", contextFree)
                && resolve(library, "EVP_DigestVerifyInit", verifyInit) && resolve(library, "EVP_DigestVerify", verify);
            if (!loaded) {
                const char *why = ::dlerror();
                failure = why ? why : std::string(name) + ": a function is missing";
            }
            resolve(library, "OPENSSL_thread_stop", threadStop);
        }

        template <typename Function> static bool resolve(void *library, const char *name, Function &function)
        {
            function = reinterpret_cast<Function>(::dlsym(library, name));
            return function != nullptr;
        }
    };

    const Crypto &crypto()
    {
        static const Crypto loaded;
        return loaded;
    }

    // False also when OpenSSL cannot be loaded: an installer is never started unchecked.
    bool signatureHolds(
        const QByteArray &key, const unsigned char *message, size_t messageSize, const unsigned char *signature)
    {
        const Crypto &c = crypto();
        if (!c.loaded)
            return false;
        EVP_PKEY *pkey = c.newRawPublicKey(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char *>(key.constData()), static_cast<size_t>(key.size()));
        if (!pkey)
            return false;
        EVP_MD_CTX *context = c.contextNew();
        // Ed25519 takes the whole message at once: no digest of our choosing, no streaming.
        const bool holds = context && c.verifyInit(context, nullptr, nullptr, nullptr, pkey) == 1
            && c.verify(context, signature, signatureSize, message, messageSize) == 1;
        c.contextFree(context);
        c.keyFree(pkey);
        // A refused signature leaves an error queue that OpenSSL keeps per thread and frees only when the thread
        // ends; a pool thread that verified may still be parked when the process exits, and the queue is then
        // lost (a leak report under the sanitizers). The thread's OpenSSL state goes now; the next use makes it.
        if (c.threadStop)
            c.threadStop();
        return holds;
    }

    class Descriptor
    {
    public:
        explicit Descriptor(int fd)
            : m_fd(fd)
        {
        }
        ~Descriptor()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        Descriptor(const Descriptor &) = delete;
        Descriptor &operator=(const Descriptor &) = delete;
        int get() const { return m_fd; }

    private:
        int m_fd;
    };

    std::shared_ptr<const IKvError> refused(const char *why, const std::string &path)
    {
        return KV_ERROR(KvErrFailure, title, "%s: %s", why, path.c_str());
    }

    std::shared_ptr<const IKvError> systemError(const char *what, int error, const std::string &path)
    {
        char text[256] = {};
        return KV_ERROR(KvErrFailure, title, "%s %s: %s", what, path.c_str(), ::strerror_r(error, text, sizeof text));
    }

    bool sameFile(const struct stat &now, const KvInstallerIdentity &identity)
    {
        return S_ISREG(now.st_mode) && now.st_dev == identity.device && now.st_ino == identity.inode
            && now.st_size == identity.size && now.st_ctim.tv_sec == identity.changed.tv_sec
            && now.st_ctim.tv_nsec == identity.changed.tv_nsec;
    }
} // namespace

std::string KvCryptoLoadFailure()
{
    return crypto().failure;
}

std::shared_ptr<const IKvError> KvVerifyInstaller(const std::string &path, KvInstallerIdentity *identity)
{
    const QByteArray key = publisherKey();
    if (key.isEmpty())
        return refused("No publisher key is set, so no installer can be verified", path);

    const Descriptor file(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return systemError("Cannot open", errno, path);
    struct stat info {
    };
    if (::fstat(file.get(), &info) != 0)
        return systemError("Cannot read the size of", errno, path);
    if (!S_ISREG(info.st_mode))
        return refused("Not a regular file", path);
    if (info.st_size < static_cast<off_t>(trailerSize))
        return refused("Too short to hold a signature", path);
#ifdef KV_TEST_HOOKS
    // Tests cut the file between the size and the read, as another process could at any moment.
    if (qEnvironmentVariableIsSet("KV_TEST_INSTALLER_SHRINKS") && ::ftruncate(file.get(), info.st_size / 2) != 0)
        return systemError("Cannot cut", errno, path);
#endif
    // Read into memory of our own, never mapped: a file cut meanwhile would kill the process on a mapped
    // page past its new end. What is verified is exactly these bytes.
    const size_t size = static_cast<size_t>(info.st_size);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
    if (!bytes)
        return systemError("Cannot hold", ENOMEM, path);
    size_t got = 0;
    while (got < size) {
        const ssize_t count = ::pread(file.get(), bytes.get() + got, size - got, static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return systemError("Cannot read", errno, path);
        if (count == 0)
            break;
        got += static_cast<size_t>(count);
    }
    struct stat after {
    };
    if (::fstat(file.get(), &after) != 0)
        return systemError("Cannot read the size of", errno, path);
    if (got != size || after.st_size != info.st_size || after.st_mtim.tv_sec != info.st_mtim.tv_sec
        || after.st_mtim.tv_nsec != info.st_mtim.tv_nsec)
        return refused("The file changed while it was verified", path);
    const size_t messageSize = size - trailerSize;
    if (!crypto().loaded)
        return KV_ERROR(KvInstallerCryptoUnavailable, title, "The signature of %s cannot be checked: %s", path.c_str(),
            crypto().failure.c_str());
    const bool holds = std::memcmp(bytes.get() + size - magicSize, trailerMagic, magicSize) == 0
        && signatureHolds(key, bytes.get(), messageSize, bytes.get() + messageSize);
    bytes.reset();
    if (!holds)
        return refused("The signature is missing or not the publisher's", path);

    if (::ftruncate(file.get(), static_cast<off_t>(messageSize)) != 0)
        return systemError("Cannot cut the signature from", errno, path);
    if (::fchmod(file.get(), S_IRWXU) != 0)
        return systemError("Cannot make executable", errno, path);
    if (::fstat(file.get(), &info) != 0)
        return systemError("Cannot read", errno, path);
    identity->device = info.st_dev;
    identity->inode = info.st_ino;
    identity->size = info.st_size;
    identity->changed = info.st_ctim;
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvStartInstaller(const std::string &path, const KvInstallerIdentity &identity)
{
    struct stat now {
    };
    if (::stat(path.c_str(), &now) != 0)
        return systemError("Cannot find", errno, path);
    if (!sameFile(now, identity))
        return refused("The file changed after it was verified", path);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return systemError("Cannot prepare", ENOMEM, path);
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return systemError("Cannot prepare", ENOMEM, path);
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int error = 0;
    for (const auto &[fd, flags] :
        std::array<std::pair<int, int>, 3> { { { 0, O_RDONLY }, { 1, O_WRONLY }, { 2, O_WRONLY } } }) {
        if (error == 0)
            error = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", flags, 0);
    }
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // As a fresh program: a session of its own, no signal blocked or ignored because we block or ignore it.
    if (error == 0)
        error = posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&attributes, &all);
    pid_t child = -1;
    std::string program = path;
    char *argv[] = { program.data(), nullptr };
    if (error == 0)
        error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return systemError("Cannot start", error, path);
    return KV_SUCCEED();
}
} // namespace Mirtavel

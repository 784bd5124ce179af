// Password hashing over libsodium.
#include "platform/passwordhash.h"

#include <sodium.h>

#include <stdexcept>

namespace quirls {

namespace {

// sodium_init is safe to call again; it fails only when the system's random source cannot
// be read, and then no salt could be made either.
void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

bool HashPassword(std::string_view secret, const PasswordSalt& salt, PasswordHash& hash) {
    static_assert(PasswordSaltBytes == crypto_pwhash_SALTBYTES);
    static_assert(PasswordHashBytes >= crypto_pwhash_BYTES_MIN);
    EnsureSodium();
    return crypto_pwhash(hash.data(), hash.size(), secret.data(), secret.size(), salt.data(),
                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

PasswordSalt NewPasswordSalt() {
    EnsureSodium();
    PasswordSalt salt;
    randombytes_buf(salt.data(), salt.size());
    return salt;
}

bool SameSecretBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    return sodium_memcmp(a, b, n) == 0;
}

void WipeSecret(void* data, std::size_t n) { sodium_memzero(data, n); }

}  // namespace quirls

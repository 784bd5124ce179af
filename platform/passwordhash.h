// Password hashing: a salted slow hash (libsodium's crypto_pwhash, Argon2id with its
// interactive limits), fresh random salts, and the byte operations a secret needs.
//
// Hides libsodium: callers see fixed-size byte arrays only. The hash's cost is libsodium's
// interactive profile (about 64 MiB and a fraction of a second), fixed here so that a stored
// hash stays comparable across builds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quirls {

inline constexpr std::size_t PasswordSaltBytes = 16;
inline constexpr std::size_t PasswordHashBytes = 16;
using PasswordSalt = std::array<std::uint8_t, PasswordSaltBytes>;
using PasswordHash = std::array<std::uint8_t, PasswordHashBytes>;

// The hash of `secret` with `salt`; false when the library could not compute it (it could
// not get its memory).
bool HashPassword(std::string_view secret, const PasswordSalt& salt, PasswordHash& hash);
// A salt from the system's random source.
PasswordSalt NewPasswordSalt();
// Compares in a time that does not depend on where the bytes differ.
bool SameSecretBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);
// Overwrites memory that held a secret, in a way the compiler does not drop.
void WipeSecret(void* data, std::size_t n);

}  // namespace quirls

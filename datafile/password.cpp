// The system password's stored forms: making the hashed one, checking either.
#include "datafile/password.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/passwordhash.h"

namespace quirls {

namespace {

constexpr std::size_t SaltAt = 4;
constexpr std::size_t HashAt = SaltAt + PasswordSaltBytes;
static_assert(HashAt + PasswordHashBytes == HashedPasswordLength);

// The upper-cased secret lives in a buffer that is wiped after hashing.
bool HashUpperCased(const Text& typed, const PasswordSalt& salt, PasswordHash& hash) {
    std::string upper(typed.bytes());
    for (char& c : upper) c = static_cast<char>(UpCase(static_cast<unsigned char>(c)));
    bool ok = HashPassword(upper, salt, hash);
    WipeSecret(upper.data(), upper.size());
    return ok;
}

}  // namespace

bool IsHashedPassword(const Text& stored) {
    return stored.size() == HashedPasswordLength && stored.substr(0, PasswordMarker.size()) == PasswordMarker;
}

bool MakeStoredPassword(const Text& typed, Text& stored) {
    if (typed.empty()) {
        stored.clear();
        return true;
    }
    PasswordSalt salt = NewPasswordSalt();
    PasswordHash hash;
    if (!HashUpperCased(typed, salt, hash)) return false;
    Text made = PasswordMarker;
    for (std::uint8_t b : salt) made += static_cast<char>(b);
    for (std::uint8_t b : hash) made += static_cast<char>(b);
    WipeSecret(hash.data(), hash.size());
    stored = made;
    return true;
}

bool PasswordMatches(const Text& stored, const Text& typed) {
    if (stored.empty()) return typed.empty();
    // The old form is compared in the clear: upper-casing the scrambled bytes, as older
    // versions did, does not ignore the case of letters for most masks.
    if (!IsHashedPassword(stored)) return UpperCase(typed) == UpperCase(ScrambleText(stored));
    PasswordSalt salt;
    PasswordHash expected, hash;
    for (std::size_t i = 0; i < PasswordSaltBytes; ++i) salt[i] = stored[SaltAt + i];
    for (std::size_t i = 0; i < PasswordHashBytes; ++i) expected[i] = stored[HashAt + i];
    if (!HashUpperCased(typed, salt, hash)) return false;
    bool same = SameSecretBytes(hash.data(), expected.data(), hash.size());
    WipeSecret(hash.data(), hash.size());
    return same;
}

void StorePasswordInFile() {
    if (!Data.IsOpen || Data.Header.SettingsPos == 0) return;
    constexpr std::size_t FieldAt = 235, FieldEnd = FieldAt + 37;
    std::vector<std::uint8_t> block = LoadBlock(Data.Header.SettingsPos);
    // A record from an older version may end inside the field: only what it holds changes.
    if (block.size() <= FieldAt) return;
    std::uint8_t image[SettingsRecordSize];
    Settings.Encode(image);
    std::copy(image + FieldAt, image + std::min(block.size(), FieldEnd), block.begin() + FieldAt);
    WriteBlockAt(block.data(), Data.Header.SettingsPos, static_cast<std::int32_t>(block.size()), BlockTypeSettings);
    FlushDataFile();
}

}  // namespace quirls

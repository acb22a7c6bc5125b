#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace pf {

/// A handle to an open registry key: one of the predefined roots or a handle returned by
/// Registry::createKey / Registry::openKey. `Null` is never a valid handle.
enum class RegKey : std::uint32_t { Null = 0 };

/// The predefined root keys, valid handles that are never opened and never need closing.
namespace RegistryRoot {
inline constexpr RegKey ClassesRoot{0x80000000u};
inline constexpr RegKey CurrentUser{0x80000001u};
inline constexpr RegKey LocalMachine{0x80000002u};
inline constexpr RegKey Users{0x80000003u};
} // namespace RegistryRoot

/// Value types, numbered as the handheld's registry numbers them. Any other number is kept too.
enum RegType : std::uint32_t { RegNone = 0, RegSz = 1, RegBinary = 3, RegDword = 4 };

/// Results of the registry operations, numbered like the handheld's error codes.
enum class RegResult : std::int32_t {
    Success = 0,
    NotFound = 2,
    AccessDenied = 5, ///< the store is read-only, or the key still has subkeys
    InvalidHandle = 6,
    InvalidParameter = 87,
    MoreData = 234, ///< the buffer is too small; the size out-param holds what is needed
    NoMoreItems = 259,
    RegistryCorrupt = 1015, ///< the store is not a registry database
    RegistryIoFailed = 1016,
    KeyDeleted = 1018, ///< the handle's key was deleted after it was opened
};

/// One named value to store: its type number and its bytes.
struct RegValue {
    QString name;
    std::uint32_t type = RegNone;
    QByteArray data;
};

/// The device's registry: a tree of keys below the predefined roots, each key holding named
/// values as a type number and raw bytes. Key paths use "\" as separator; key and value
/// names compare without regard to letter case but keep the spelling they were created with.
/// A null or empty value name means the key's unnamed value.
///
/// Each open handle holds its own connection to the store (handles opened below it share
/// it); every write is one transaction, and a second program using the same store waits for
/// its turn. Safe to use from several threads.
class Registry {
public:
    /// Longest key name (one path component) and value name, in characters.
    static constexpr int MaxKeyNameChars = 255;
    static constexpr int MaxValueNameChars = 16383;

    /// Opens `subKey` below `parent`, creating it and every missing key on its path.
    /// An empty path opens `parent` again. `*result` is Null unless Success is returned.
    static RegResult createKey(RegKey parent, const QString& subKey, RegKey* result);
    /// Opens the existing key `subKey` below `parent`; NotFound when any key on the path is
    /// missing.
    static RegResult openKey(RegKey parent, const QString& subKey, RegKey* result);
    /// Closes a handle; closing a root succeeds and does nothing.
    static RegResult closeKey(RegKey key);

    /// Reads a value. `data` may be null to ask only for the size; `type` may be null.
    /// `*size` is the buffer's size in bytes on entry and the value's size on return; when the
    /// buffer is too small MoreData is returned, `*size` holds the size needed and the buffer
    /// is left as it was.
    static RegResult queryValue(RegKey key, const QString& name, std::uint32_t* type,
                                unsigned char* data, std::uint32_t* size);
    /// Stores exactly `size` bytes of `data` with `type` under `name`, replacing any value of
    /// that name (whose spelling is kept).
    static RegResult setValue(RegKey key, const QString& name, std::uint32_t type,
                              const unsigned char* data, std::uint32_t size);
    /// Stores every value of `values` under `key` in one transaction, in their order: all of
    /// them, or on any failure none.
    static RegResult setValues(RegKey key, const std::vector<RegValue>& values);
    /// Deletes the value `name`; NotFound when there is none.
    static RegResult deleteValue(RegKey key, const QString& name);

    /// Reads the name of the subkey at `index` (subkeys in case-insensitive name order) into
    /// `name`, a buffer of `*nameChars` characters, NUL-terminated. On return `*nameChars`
    /// holds the name's length without the NUL (the length needed when MoreData is returned).
    /// NoMoreItems when `index` is past the last subkey.
    static RegResult enumKey(RegKey key, std::uint32_t index, char16_t* name,
                             std::uint32_t* nameChars);
    /// The same for the value at `index` (values in the order they were created); `type`
    /// may be null.
    static RegResult enumValue(RegKey key, std::uint32_t index, char16_t* name,
                               std::uint32_t* nameChars, std::uint32_t* type);

    /// Deletes the key `subKey` below `key` with its values. A key that still has subkeys is
    /// not deleted (AccessDenied): deleting a tree is the caller's walk.
    static RegResult deleteKey(RegKey key, const QString& subKey);
};

} // namespace pf

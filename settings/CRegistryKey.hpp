#pragma once

#include "platform/registry/Registry.hpp"

#include <QString>
#include <cstdint>
#include <vector>

/// One open registry key for the length of one operation: the settings store.
///
/// Reads name a default; a missing or unreadable value yields the default, which is also
/// written back when the value is missing (for numbers also when it is longer than 4 bytes,
/// and unless the default is NO_WRITE_BACK): a read that failed for another reason (the store
/// busy past its wait, an I/O error) leaves the stored value alone. A key that could not be opened
/// stays usable: reads give their defaults and writes report false. A null name or text
/// (QString()) is refused; the empty text is a valid one.
class CRegistryKey {
public:
    /// The number default that is returned but never written back (0xDEF0).
    static constexpr std::uint32_t NO_WRITE_BACK = 57072;
    /// Size, in characters, of the buffers that enumerated names are read into.
    static constexpr std::uint32_t NameBufferChars = 260;

    /// Opens `subkey` below `root`; with `create`, creates it and missing keys on its path.
    CRegistryKey(pf::RegKey root, const QString& subkey, bool create);
    /// Closes the key.
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    /// True while the key is open.
    bool IsOpen() const { return key_ != pf::RegKey::Null; }
    /// Closes the key early; true when a key was open.
    bool Close();

    /// The stored text up to its first NUL, or `defaultText` (written back unless null).
    QString ReadString(const QString& name, const QString& defaultText);
    /// Stores `text` as REG_SZ with its terminating NUL.
    bool WriteString(const QString& name, const QString& text);
    /// The stored number, or `defaultValue` (written back unless NO_WRITE_BACK).
    std::uint32_t ReadDword(const QString& name, std::uint32_t defaultValue);
    /// Stores `value` as a 4-byte REG_DWORD.
    bool WriteDword(const QString& name, std::uint32_t value);
    /// Stores every value in one transaction, in their order: all of them or none.
    bool WriteAll(const std::vector<pf::RegValue>& values);
    /// `text` as a REG_SZ value with its terminating NUL, for WriteAll.
    static pf::RegValue StringValue(const QString& name, const QString& text);
    /// `value` as a 4-byte REG_DWORD value, for WriteAll.
    static pf::RegValue DwordValue(const QString& name, std::uint32_t value);
    /// Reads the value into `buffer` of `count` bytes; on success `count` holds the size read,
    /// when the buffer is too small it holds the size needed.
    bool ReadBinary(const QString& name, unsigned char* buffer, std::uint32_t& count);
    /// Stores `count` bytes as REG_BINARY.
    bool WriteBinary(const QString& name, const unsigned char* bytes, std::uint32_t count);

    /// Moves the cursor to the first subkey and reads its name; false (name empty) at the end.
    bool FirstSubkey(QString& name);
    /// Advances the cursor by one and reads that subkey's name; false (name empty) at the end.
    bool NextSubkey(QString& name);
    /// Moves the cursor to `index` and reads that subkey's name; false (name empty) at the end.
    bool SubkeyAt(std::uint32_t index, QString& name);
    /// Moves the cursor to the first value and reads its name; false (name untouched) at the end.
    bool FirstValue(QString& name);
    /// Advances the cursor by one and reads that value's name; false (name untouched) at the end.
    bool NextValue(QString& name);

    /// True when the subkey at `path` exists and can be opened.
    bool HasSubkey(const QString& path);
    /// True when the value `name` exists.
    bool HasValue(const QString& name);
    /// Deletes the value `name`.
    bool DeleteValue(const QString& name);
    /// Deletes the subkey at `path` with everything below it.
    bool DeleteSubkeyTree(const QString& path);

private:
    bool readSubkey(QString& name);
    bool readValueName(QString& name);
    static bool deleteTree(pf::RegKey parent, const QString& path);

    pf::RegKey key_ = pf::RegKey::Null;
    std::uint32_t cursor_ = 0;
};

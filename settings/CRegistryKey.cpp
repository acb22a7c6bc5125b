#include "settings/CRegistryKey.hpp"

#include <QtEndian>
#include <algorithm>
#include <vector>

using pf::Registry;
using pf::RegResult;

namespace {

// The empty text, as opposed to the null one.
QString emptyText() {
    return QString(QLatin1String(""));
}

// Reads the name at `index` of the subkeys or values into a name buffer.
template <typename Enumerate> bool readName(Enumerate enumerate, QString& name) {
    char16_t buffer[CRegistryKey::NameBufferChars];
    std::uint32_t chars = CRegistryKey::NameBufferChars;
    if (enumerate(buffer, &chars) != RegResult::Success)
        return false;
    name = QString::fromUtf16(buffer, chars);
    return true;
}

} // namespace

CRegistryKey::CRegistryKey(pf::RegKey root, const QString& subkey, bool create) {
    if (create)
        Registry::createKey(root, subkey, &key_);
    else
        Registry::openKey(root, subkey, &key_);
}

CRegistryKey::~CRegistryKey() {
    Close();
}

bool CRegistryKey::Close() {
    if (key_ == pf::RegKey::Null)
        return false;
    Registry::closeKey(key_);
    key_ = pf::RegKey::Null;
    return true;
}

QString CRegistryKey::ReadString(const QString& name, const QString& defaultText) {
    if (name.isNull())
        return emptyText();
    std::uint32_t size = 0;
    RegResult r = Registry::queryValue(key_, name, nullptr, nullptr, &size);
    if (r == RegResult::Success) {
        // The value may grow between the queries when another program writes it: ask again
        // with the size it has now rather than taking it for missing and overwriting it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // (size + 1) characters, one more than the data can fill, so the text ends in NUL.
            std::vector<char16_t> text(std::size_t{size} + 1, u'\0');
            std::uint32_t bytes = size;
            r = Registry::queryValue(key_, name, nullptr,
                                     reinterpret_cast<unsigned char*>(text.data()), &bytes);
            if (r == RegResult::Success) {
                qFromLittleEndian<char16_t>(text.data(), static_cast<qsizetype>(text.size()),
                                            text.data());
                const auto end = std::find(text.begin(), text.end(), u'\0');
                return QString::fromUtf16(text.data(), end - text.begin());
            }
            if (r != RegResult::MoreData)
                break;
            size = bytes;
        }
    }
    if (defaultText.isNull())
        return emptyText();
    // Only a missing value is created: one that could not be read this time is kept.
    if (r == RegResult::NotFound)
        WriteString(name, defaultText);
    return defaultText;
}

bool CRegistryKey::WriteString(const QString& name, const QString& text) {
    if (name.isNull() || text.isNull())
        return false;
    return WriteAll({StringValue(name, text)});
}

std::uint32_t CRegistryKey::ReadDword(const QString& name, std::uint32_t defaultValue) {
    // Data shorter than 4 bytes reads as its bytes zero-extended.
    unsigned char bytes[4] = {};
    std::uint32_t size = sizeof bytes;
    const RegResult r = name.isNull() ? RegResult::InvalidParameter
                                      : Registry::queryValue(key_, name, nullptr, bytes, &size);
    if (r == RegResult::Success)
        return qFromLittleEndian<quint32>(bytes);
    // Missing, or longer than a number: replaced by the default. Any other failure keeps it.
    if (defaultValue != NO_WRITE_BACK && (r == RegResult::NotFound || r == RegResult::MoreData))
        WriteDword(name, defaultValue);
    return defaultValue;
}

bool CRegistryKey::WriteDword(const QString& name, std::uint32_t value) {
    if (name.isNull())
        return false;
    return WriteAll({DwordValue(name, value)});
}

bool CRegistryKey::WriteAll(const std::vector<pf::RegValue>& values) {
    for (const pf::RegValue& v : values)
        if (v.name.isNull())
            return false;
    return Registry::setValues(key_, values) == RegResult::Success;
}

pf::RegValue CRegistryKey::StringValue(const QString& name, const QString& text) {
    // utf16() ends in a NUL, which is stored with the text.
    QByteArray data(static_cast<qsizetype>((text.size() + 1) * sizeof(char16_t)), '\0');
    qToLittleEndian<char16_t>(text.utf16(), text.size() + 1, data.data());
    return {name, pf::RegSz, data};
}

pf::RegValue CRegistryKey::DwordValue(const QString& name, std::uint32_t value) {
    QByteArray data(4, '\0');
    qToLittleEndian<quint32>(value, data.data());
    return {name, pf::RegDword, data};
}

bool CRegistryKey::ReadBinary(const QString& name, unsigned char* buffer, std::uint32_t& count) {
    if (name.isNull() || !buffer)
        return false;
    std::uint32_t size = count;
    const RegResult r = Registry::queryValue(key_, name, nullptr, buffer, &size);
    if (r == RegResult::Success || r == RegResult::MoreData)
        count = size;
    return r == RegResult::Success;
}

bool CRegistryKey::WriteBinary(const QString& name, const unsigned char* bytes,
                               std::uint32_t count) {
    if (name.isNull() || !bytes)
        return false;
    return Registry::setValue(key_, name, pf::RegBinary, bytes, count) == RegResult::Success;
}

bool CRegistryKey::FirstSubkey(QString& name) {
    cursor_ = 0;
    return readSubkey(name);
}

bool CRegistryKey::NextSubkey(QString& name) {
    ++cursor_;
    return readSubkey(name);
}

bool CRegistryKey::SubkeyAt(std::uint32_t index, QString& name) {
    cursor_ = index;
    return readSubkey(name);
}

bool CRegistryKey::FirstValue(QString& name) {
    cursor_ = 0;
    return readValueName(name);
}

bool CRegistryKey::NextValue(QString& name) {
    ++cursor_;
    return readValueName(name);
}

bool CRegistryKey::readSubkey(QString& name) {
    const bool found = readName(
        [this](char16_t* buffer, std::uint32_t* chars) {
            return Registry::enumKey(key_, cursor_, buffer, chars);
        },
        name);
    if (!found)
        name = emptyText();
    return found;
}

bool CRegistryKey::readValueName(QString& name) {
    return readName(
        [this](char16_t* buffer, std::uint32_t* chars) {
            return Registry::enumValue(key_, cursor_, buffer, chars, nullptr);
        },
        name);
}

bool CRegistryKey::HasSubkey(const QString& path) {
    pf::RegKey subkey = pf::RegKey::Null;
    if (path.isNull() || Registry::openKey(key_, path, &subkey) != RegResult::Success)
        return false;
    Registry::closeKey(subkey);
    return true;
}

bool CRegistryKey::HasValue(const QString& name) {
    std::uint32_t size = 0;
    return !name.isNull() &&
           Registry::queryValue(key_, name, nullptr, nullptr, &size) == RegResult::Success;
}

bool CRegistryKey::DeleteValue(const QString& name) {
    return !name.isNull() && Registry::deleteValue(key_, name) == RegResult::Success;
}

bool CRegistryKey::DeleteSubkeyTree(const QString& path) {
    // An empty path would name this key itself: its subkeys would go before the final
    // deletion is refused.
    return !path.isEmpty() && deleteTree(key_, path);
}

bool CRegistryKey::deleteTree(pf::RegKey parent, const QString& path) {
    pf::RegKey key = pf::RegKey::Null;
    if (Registry::openKey(parent, path, &key) != RegResult::Success)
        return false;
    // Always index 0: each deletion moves the remaining subkeys down.
    for (;;) {
        QString child;
        const bool found = readName(
            [key](char16_t* buffer, std::uint32_t* chars) {
                return Registry::enumKey(key, 0, buffer, chars);
            },
            child);
        if (!found)
            break;
        if (!deleteTree(key, child)) {
            Registry::closeKey(key);
            return false;
        }
    }
    Registry::closeKey(key);
    return Registry::deleteKey(parent, path) == RegResult::Success;
}

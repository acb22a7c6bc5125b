/*
 * Implements the handle-based registry calls on top of RegistryDatabase. A call checks its
 * arguments, resolves the handle to a connection and a key id, and then does its work inside one
 * transaction that first confirms the key still exists. Open handles live in a process-wide table
 * guarded by a mutex, which is held only for the lookup and not during database work. Roots bypass
 * that table and get a fresh connection per call. A transaction left without a commit rolls back
 * when it goes out of scope, so the early returns need no cleanup.
 */
#include "platform/registry/Registry.hpp"

#include "platform/device/Device.hpp"
#include "platform/registry/RegistryDatabase.hpp"

#include <QStringList>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace pf {

namespace {

using Transaction = RegistryDatabase::Transaction;

// What an open handle stands for: its own connection and the id of its key.
struct OpenKey {
    // Shared, so a copy taken by a running call keeps the connection open even if another thread
    // closes the handle meanwhile.
    std::shared_ptr<RegistryDatabase> db;
    std::int64_t id = 0;
};

// Open handles by number, so a closed or made-up handle is refused rather than followed.
class HandleTable {
public:
    // Numbers run from 1 up to 0x7fffffff and then start again at 1, so a handle is never Null (0)
    // and never falls among the roots, which begin at 0x80000000. After a wrap, numbers still in
    // use are skipped.
    RegKey add(OpenKey key) {
        std::lock_guard lock(mutex_);
        std::uint32_t number = 0;
        do {
            number = next_++;
            if (next_ >= static_cast<std::uint32_t>(RegistryRoot::ClassesRoot))
                next_ = 1;
        } while (keys_.count(number) != 0);
        keys_.emplace(number, std::move(key));
        return RegKey{number};
    }
    bool find(RegKey handle, OpenKey& key) {
        std::lock_guard lock(mutex_);
        const auto it = keys_.find(static_cast<std::uint32_t>(handle));
        if (it == keys_.end())
            return false;
        // Copied out under the lock: a reference into the map could dangle once another thread
        // removes the entry.
        key = it->second;
        return true;
    }
    bool remove(RegKey handle) {
        std::lock_guard lock(mutex_);
        return keys_.erase(static_cast<std::uint32_t>(handle)) != 0;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, OpenKey> keys_;
    std::uint32_t next_ = 1;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

bool isRoot(RegKey key) {
    const auto number = static_cast<std::uint32_t>(key);
    // Relies on the four root constants being consecutive, from 0x80000000 to 0x80000003.
    return number >= static_cast<std::uint32_t>(RegistryRoot::ClassesRoot) &&
           number <= static_cast<std::uint32_t>(RegistryRoot::Users);
}

// The connection and key behind a handle; a root gets a connection for this one call.
RegResult resolve(RegKey handle, OpenKey& key) {
    if (isRoot(handle)) {
        RegResult result = RegResult::Success;
        key.db = RegistryDatabase::open(Device::registryFile(), &result);
        // On failure key.db is null although the id is set, so callers must look at the result
        // before touching the connection.
        key.id = RegistryDatabase::rootId(handle);
        return result;
    }
    return handles().find(handle, key) ? RegResult::Success : RegResult::InvalidHandle;
}

// Splits a key path into its names; false when one is empty, too long or holds a NUL.
bool splitPath(const QString& path, QStringList& names) {
    names.clear();
    if (path.isEmpty())
        return true;
    // "A\B" gives the names A and B. A leading, trailing or doubled backslash produces an empty
    // name, which is refused below. The empty path was accepted above with no names and stands for
    // the starting key itself.
    names = path.split(QLatin1Char('\\'));
    for (const QString& name : names) {
        if (name.isEmpty() || name.size() > Registry::MaxKeyNameChars ||
            name.contains(QChar(u'\0')))
            return false;
    }
    return true;
}

// An empty name passes, since it denotes the key's unnamed value.
bool validValueName(const QString& name) {
    return name.size() <= Registry::MaxValueNameChars && !name.contains(QChar(u'\0'));
}

// Success when the handle's key still exists.
RegResult checkKey(RegistryDatabase& db, std::int64_t key) {
    // The plain NotFound is translated so that callers can tell a vanished handle key from a
    // missing subkey or value, which keeps NotFound.
    const RegResult r = db.keyExists(key);
    return r == RegResult::NotFound ? RegResult::KeyDeleted : r;
}

// Runs `op` on the handle's key inside one transaction: the key must still exist, and the
// transaction commits only when `op` succeeded.
template <typename Op> RegResult onKey(const OpenKey& k, Transaction::Kind kind, Op op) {
    Transaction t(*k.db, kind);
    RegResult r = t.status();
    if (r == RegResult::Success)
        r = checkKey(*k.db, k.id);
    if (r == RegResult::Success)
        r = op();
    // Returning without a commit lets the destructor of t undo whatever op had written before it
    // failed.
    return r == RegResult::Success ? t.commit() : r;
}

// Finds the key at `names` below `from`, creating missing keys when asked, inside an open
// transaction.
RegResult walk(RegistryDatabase& db, std::int64_t from, const QStringList& names, bool create,
               std::int64_t& id) {
    if (const RegResult r = checkKey(db, from); r != RegResult::Success)
        return r;
    id = from;
    for (const QString& name : names) {
        std::int64_t child = 0;
        // Looking up before inserting means an existing key is reused whatever its letter case.
        // Creating "A\B\C" where only A exists inserts B and then C; if C fails, the caller's
        // rollback removes B as well.
        RegResult r = db.findSubkey(id, name, child);
        if (r == RegResult::NotFound && create)
            r = db.insertSubkey(id, name, child);
        if (r != RegResult::Success)
            return r;
        id = child;
    }
    return RegResult::Success;
}

RegResult openOrCreate(RegKey parent, const QString& subKey, RegKey* result, bool create) {
    // The out-param is cleared before anything else can fail, so an error return leaves Null in it
    // rather than an old handle.
    if (!result)
        return RegResult::InvalidParameter;
    *result = RegKey::Null;
    QStringList names;
    if (!splitPath(subKey, names))
        return RegResult::InvalidParameter;
    OpenKey from;
    if (const RegResult r = resolve(parent, from); r != RegResult::Success)
        return r;
    OpenKey opened;
    {
        // A write transaction is taken from the start when keys may be created, so no other
        // program can insert the same key between the lookup and the insert. The transaction
        // refers to from.db, so from has to outlive it.
        Transaction t(*from.db, create ? Transaction::Write : Transaction::Read);
        if (t.status() != RegResult::Success)
            return t.status();
        if (const RegResult r = walk(*from.db, from.id, names, create, opened.id);
            r != RegResult::Success)
            return r;
        if (const RegResult r = t.commit(); r != RegResult::Success)
            return r;
    }
    // Every handle has its own connection, so handles never share a transaction.
    RegResult r = RegResult::Success;
    // Runs after the commit, when the new keys are already visible to other connections. If this
    // open fails, keys created above stay in the store and no handle is returned.
    opened.db = RegistryDatabase::open(from.db->file(), &r);
    if (r != RegResult::Success)
        return r;
    *result = handles().add(std::move(opened));
    return RegResult::Success;
}

RegResult copyName(const QString& text, char16_t* name, std::uint32_t* nameChars) {
    const auto length = static_cast<std::uint32_t>(text.size());
    // The terminating NUL needs a place too, hence >= rather than >. The name "Fonts" fits a
    // buffer of 6; with 5 the result is MoreData and the count is set to 5, so a retry has to
    // allow one more than reported.
    if (length >= *nameChars) {
        *nameChars = length;
        return RegResult::MoreData;
    }
    std::memcpy(name, text.utf16(), length * sizeof(char16_t));
    name[length] = u'\0';
    *nameChars = length;
    return RegResult::Success;
}

} // namespace

RegResult Registry::createKey(RegKey parent, const QString& subKey, RegKey* result) {
    return openOrCreate(parent, subKey, result, true);
}

RegResult Registry::openKey(RegKey parent, const QString& subKey, RegKey* result) {
    return openOrCreate(parent, subKey, result, false);
}

RegResult Registry::closeKey(RegKey key) {
    if (isRoot(key))
        return RegResult::Success;
    // Removing the entry drops the table's reference; the connection closes once no running call
    // holds a copy. Null and handles already closed are not in the table and give InvalidHandle.
    return handles().remove(key) ? RegResult::Success : RegResult::InvalidHandle;
}

RegResult Registry::queryValue(RegKey key, const QString& name, std::uint32_t* type,
                               unsigned char* data, std::uint32_t* size) {
    // Without a size there is no telling how much the buffer holds.
    if (data && !size)
        return RegResult::InvalidParameter;
    OpenKey k;
    if (const RegResult r = resolve(key, k); r != RegResult::Success)
        return r;
    std::uint32_t storedType = RegNone;
    QByteArray bytes;
    if (const RegResult r = onKey(k, Transaction::Read,
                                  [&] { return k.db->readValue(k.id, name, storedType, bytes); });
        r != RegResult::Success)
        return r;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (type)
        *type = storedType;
    // The type has been stored by now, so a caller whose buffer is too small still learns it along
    // with the size.
    if (data) {
        if (*size < needed) {
            *size = needed;
            return RegResult::MoreData;
        }
        std::memcpy(data, bytes.constData(), needed);
    }
    if (size)
        *size = needed;
    return RegResult::Success;
}

RegResult Registry::setValue(RegKey key, const QString& name, std::uint32_t type,
                             const unsigned char* data, std::uint32_t size) {
    if (!data && size > 0)
        return RegResult::InvalidParameter;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Goes through setValues so that the name check and the transaction exist in one place.
    return setValues(key, {RegValue{name, type, bytes}});
}

RegResult Registry::setValues(RegKey key, const std::vector<RegValue>& values) {
    // All names are checked before the store is touched, so one bad name refuses the whole batch.
    for (const RegValue& v : values)
        if (!validValueName(v.name))
            return RegResult::InvalidParameter;
    OpenKey k;
    if (const RegResult r = resolve(key, k); r != RegResult::Success)
        return r;
    // Should a name occur twice in the list, the later entry's type and data win, because
    // writeValue replaces an existing value.
    return onKey(k, Transaction::Write, [&] {
        for (const RegValue& v : values) {
            const RegResult r = k.db->writeValue(
                k.id, v.name, v.type, reinterpret_cast<const unsigned char*>(v.data.constData()),
                static_cast<std::uint32_t>(v.data.size()));
            if (r != RegResult::Success)
                return r;
        }
        return RegResult::Success;
    });
}

RegResult Registry::deleteValue(RegKey key, const QString& name) {
    OpenKey k;
    if (const RegResult r = resolve(key, k); r != RegResult::Success)
        return r;
    return onKey(k, Transaction::Write, [&] { return k.db->removeValue(k.id, name); });
}

RegResult Registry::enumKey(RegKey key, std::uint32_t index, char16_t* name,
                            std::uint32_t* nameChars) {
    if (!name || !nameChars)
        return RegResult::InvalidParameter;
    OpenKey k;
    if (const RegResult r = resolve(key, k); r != RegResult::Success)
        return r;
    QString found;
    const RegResult r =
        onKey(k, Transaction::Read, [&] { return k.db->subkeyAt(k.id, index, found); });
    // Each call is a transaction of its own, so the index refers to the keys as they are now.
    // Deleting subkey 0 moves the former subkey 1 to index 0, and a caller that then asks for 1
    // skips it.
    return r == RegResult::Success ? copyName(found, name, nameChars) : r;
}

RegResult Registry::enumValue(RegKey key, std::uint32_t index, char16_t* name,
                              std::uint32_t* nameChars, std::uint32_t* type) {
    if (!name || !nameChars)
        return RegResult::InvalidParameter;
    OpenKey k;
    if (const RegResult r = resolve(key, k); r != RegResult::Success)
        return r;
    QString found;
    std::uint32_t foundType = RegNone;
    if (const RegResult r = onKey(k, Transaction::Read,
                                  [&] { return k.db->valueAt(k.id, index, found, foundType); });
        r != RegResult::Success)
        return r;
    if (type)
        *type = foundType;
    return copyName(found, name, nameChars);
}

RegResult Registry::deleteKey(RegKey key, const QString& subKey) {
    QStringList names;
    // An empty path would name the handle's own key; refusing it means only keys below the handle
    // can be deleted, and never a root.
    if (!splitPath(subKey, names) || names.isEmpty())
        return RegResult::InvalidParameter;
    OpenKey k;
    if (const RegResult r = resolve(key, k); r != RegResult::Success)
        return r;
    Transaction t(*k.db, Transaction::Write);
    RegResult r = t.status();
    std::int64_t target = 0;
    if (r == RegResult::Success)
        r = walk(*k.db, k.id, names, false, target);
    bool hasSubkeys = false;
    // Checked in the same write transaction as the removal, so no other program can add a subkey
    // in between. From here on each step runs only if the previous one succeeded, and a refusal
    // ends in a rollback.
    if (r == RegResult::Success)
        r = k.db->hasSubkeys(target, hasSubkeys);
    if (r == RegResult::Success && hasSubkeys)
        r = RegResult::AccessDenied;
    if (r == RegResult::Success)
        r = k.db->removeKey(target);
    return r == RegResult::Success ? t.commit() : r;
}

} // namespace pf

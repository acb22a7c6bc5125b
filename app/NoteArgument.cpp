/*
 * Resolves a note named on the command line to a path in the storage. The file is read first, so
 * one that cannot be read fails before anything is created. A note already below the storage root
 * keeps its place, while other files, including one inside whose name the storage does not accept,
 * are written as a new note in the root folder.
 */
#include "app/NoteArgument.hpp"

#include "export/HostNote.hpp"
#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"
#include "model/UniquePath.hpp"
#include "platform/device/Device.hpp"
#include "platform/storage/Storage.hpp"

#include <QDir>
#include <QFileInfo>

using pf::Storage;

namespace {

// The device path of a host file that lies inside the storage, or nullopt.
std::optional<QString> devicePathOf(const QString& canonicalFile) {
    const QString root =
        QFileInfo(QString::fromStdString(pf::Device::storageRoot().string())).canonicalFilePath();
    // Both paths are canonical, so links and ".." cannot hide or fake the match. The added slash
    // keeps a sibling out: root "/d/store" must not match "/d/store2/a.pwi".
    if (root.isEmpty() || !canonicalFile.startsWith(root + u'/'))
        return std::nullopt;
    // The cut keeps the leading slash: "/d/store/Work/a.pwi" gives "\Work\a.pwi".
    QString path = canonicalFile.mid(root.size());
    path.replace(u'/', u'\\');
    if (!Storage::isValidPath(path) || !IsNote(path))
        return std::nullopt;
    return path;
}

// The copy's name: the file's own without its extension, made storable.
QString importName(const QFileInfo& file) {
    // "a.b.pwi" gives "a.b", while "list.txt" stays whole and becomes "list.txt.pwi".
    const QString name =
        StorableName(IsNote(file.fileName()) ? file.completeBaseName() : file.fileName());
    return !name.isEmpty() && Storage::isValidName(name + NoteExtension)
               ? name
               : QStringLiteral("Imported Note");
}

} // namespace

std::optional<NoteArgument::Placed> NoteArgument::place(const QString& hostPath,
                                                        const QString& workingFolder,
                                                        const QString& rootFolder, QString* error) {
    const QFileInfo file(QDir(workingFolder).absoluteFilePath(hostPath));
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString why;
    const std::optional<QByteArray> bytes = HostNote::readBytes(file.filePath(), &why);
    if (!bytes)
        return failed(QStringLiteral("Could not open the note %1").arg(why));
    if (const std::optional<QString> inside = devicePathOf(file.canonicalFilePath()))
        return Placed{*inside, false};

    const QString path = UniquePath(DevicePath(rootFolder), importName(file), NoteExtension);
    if (!Storage::createFile(path, *bytes))
        return failed(
            QStringLiteral("Could not copy the note %1 into %2.").arg(file.filePath(), rootFolder));
    return Placed{path, true};
}

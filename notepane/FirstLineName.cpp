#include "notepane/FirstLineName.hpp"

#include "platform/storage/Storage.hpp"

namespace {

bool isSeparator(QChar c) {
    return QStringView(u"\n\r\t'\"\\?").contains(c);
}

} // namespace

QString FirstLineName::fromText(const QString& text) {
    const QStringView head = QStringView(text).left(MaxChars);
    qsizetype start = 0;
    while (start < head.size() && isSeparator(head[start]))
        ++start;
    qsizetype end = start;
    while (end < head.size() && !isSeparator(head[end]))
        ++end;
    return head.mid(start, end - start).toString();
}

QString FirstLineName::pathFor(const QString& currentPath, const QString& firstLine) {
    const qsizetype slash = currentPath.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return {};
    const QString folder = currentPath.left(slash);
    const QString first = folder + QLatin1Char('\\') + firstLine + QLatin1String(".pwi");
    if (!pf::Storage::isValidName(firstLine + QLatin1String(".pwi")) ||
        !pf::Storage::isValidPath(first))
        return {};
    // The note's own file is no other note: saving there replaces nothing of anyone else's.
    QString candidate = first;
    for (int n = 1; candidate != currentPath && pf::Storage::exists(candidate); ++n)
        candidate = folder + QLatin1Char('\\') + firstLine + QLatin1Char('(') + QString::number(n) +
                    QLatin1String(").pwi");
    return candidate;
}

#pragma once

#include <QString>

/// Naming a new note after the first line of its text.
class FirstLineName {
public:
    /// How many characters of the text the name is taken from.
    static constexpr int MaxChars = 50;

    /// The first token of the first MaxChars characters of `text`, split at line feed,
    /// carriage return, tab, apostrophe, double quote, backslash and question mark; empty when
    /// there is none. Spaces belong to the token.
    static QString fromText(const QString& text);

    /// The path in the folder of `currentPath` that `firstLine` names: "folder\line.pwi", or
    /// "folder\line(n).pwi" with the first free n when another note holds that name. Empty
    /// when the storage cannot hold `firstLine` as a file name.
    static QString pathFor(const QString& currentPath, const QString& firstLine);
};

#pragma once

#include <QString>
#include <functional>

/// `first` when nothing (file or folder) exists there, else the first of `candidate(1)`,
/// `candidate(2)`, ... at which nothing exists.
QString UniquePath(const QString& first, const std::function<QString(int)>& candidate);

/// `name` with every character that a file name cannot hold replaced by "_".
QString StorableName(const QString& name);

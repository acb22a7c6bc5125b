#pragma once

#include <QString>

/// The full-text query for what the user typed.
class MatchExpression {
public:
    /// Every word typed (a run of letters, digits and accents), each one quoted and matched
    /// as the start of a word, so "plan caf" finds "Café plans". Quoting keeps words such as
    /// NEAR, OR or NOT from being read as query syntax; punctuation only separates words.
    /// Empty when `typed` holds no word.
    static QString fromTyped(const QString& typed);
};

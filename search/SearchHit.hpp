#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

/// One note that a search found.
struct SearchHit {
    /// Stand before and after each matched word in `name` and `context`; the index keeps
    /// these characters out of the text it holds, so they mark nothing else.
    static constexpr char16_t MarkBegin = 0x02;
    static constexpr char16_t MarkEnd = 0x03;

    QString path; ///< the note's device path
    qint64 modifiedNs = 0;
    QString name;    ///< the note's name without ".pwi"
    QString context; ///< one line of its text around the matched words
};

using SearchHits = QList<SearchHit>;
Q_DECLARE_METATYPE(SearchHits)

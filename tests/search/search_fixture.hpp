#pragma once

#include "platform/format/NoteCodec.hpp"
#include "platform/storage/Storage.hpp"
#include "search/NoteSearch.hpp"
#include "tests/support/TempDevice.hpp"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

/// Waits until a NoteSearch has worked off everything asked of it so far.
#define WAIT_IDLE(search) QTRY_VERIFY_WITH_TIMEOUT(!(search).isBusy(), 10000)

namespace search_fixture {

/// The bytes of a note holding `text`.
inline QByteArray noteBytes(const QString& text) {
    pf::ink::NoteContent content;
    content.text = text;
    return pf::ink::NoteCodec::encode(content).value();
}

/// The hits for `typed`, best first; "<no answer>" when none came.
inline SearchHits find(NoteSearch& search, const QString& typed, int limit = 50) {
    QSignalSpy answers(&search, &NoteSearch::found);
    const int ticket = search.find(typed, limit);
    if (!answers.wait(10000) || answers.last().at(0).toInt() != ticket)
        return {SearchHit{QStringLiteral("<no answer>")}};
    return answers.last().at(1).value<SearchHits>();
}

/// The paths of the hits for `typed`, best first.
inline QStringList findPaths(NoteSearch& search, const QString& typed) {
    QStringList paths;
    for (const SearchHit& hit : find(search, typed))
        paths << hit.path;
    return paths;
}

} // namespace search_fixture

/*
 * Reads a batch of notes in order on an std::async thread and hands it over through a future.
 */
#include "search/ReadAhead.hpp"

#include "search/NoteText.hpp"

void ReadAhead::start(std::vector<Pending> notes) {
    reading_ = std::async(std::launch::async, [notes = std::move(notes)] {
        std::vector<Note> read;
        read.reserve(notes.size());
        for (const Pending& pending : notes) {
            Note note{pending, NoteText::read(pending.first), std::nullopt};
            if (!note.text)
                note.now = pf::Storage::stamp(pending.first);
            read.push_back(std::move(note));
        }
        return read;
    });
}

std::vector<ReadAhead::Note> ReadAhead::take() {
    // get() leaves the future invalid, so each start() allows one take().
    return reading_.get();
}

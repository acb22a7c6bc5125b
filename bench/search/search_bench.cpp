// The search index on 100,000 notes of about 1 KB of typed text each (100 folders of 10
// folders of 100 notes), words drawn from a vocabulary of 5,000 with the long tail of real text:
// - BM_IndexBuild: building the index from nothing (walk, read, index; the real worker)
//   against reading the same notes' text without indexing (walk, read, decode). Goal: at most
//   3 times the bare reading.
// - BM_TwoWordQuery: the best 50 notes for two words, against scanning the texts held in
//   memory for both words (no ranking). Goal: under 20 ms.
// - BM_StartUp: the tree built and shown with an up-to-date index (the index checked in the
//   background) against the same start without search. Goal: at most 1.1 times.
#include "app/CQuilleryDoc.hpp"
#include "bench/NoteFolders.hpp"
#include "bench/ShownTree.hpp"
#include "bench/TemporaryDevice.hpp"
#include "bench/Timing.hpp"
#include "platform/device/Device.hpp"
#include "platform/format/NoteCodec.hpp"
#include "search/MatchExpression.hpp"
#include "search/NoteCollector.hpp"
#include "search/NoteIndex.hpp"
#include "search/NoteSearch.hpp"
#include "search/NoteText.hpp"
#include "tree/CQuilleryView.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <random>

namespace {

using bench::Clock;
using bench::seconds;

const QString& Root = bench::DocumentsRoot;
constexpr int Folders = 100;
constexpr int Subfolders = 10;
constexpr int Notes = 100;
constexpr int TotalNotes = Folders * Subfolders * Notes;
constexpr int TextBytes = 1000;
constexpr int Vocabulary = 5000;

std::vector<QString> words;

// Pronounceable words, some with accents, the same on every run.
void makeVocabulary() {
    const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zu", "pé",
                                     "ba", "di", "fo", "gu", "ha", "jé", "ko", "li", "mo", "nu"};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> syllable(0, 19);
    std::uniform_int_distribution<int> length(2, 4);
    while (int(words.size()) < Vocabulary) {
        QString word;
        for (int n = length(random); n > 0; --n)
            word += QString::fromUtf8(syllables[syllable(random)]);
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
    }
}

// Notes whose words follow Zipf's law, as the words of real text do.
void generate(const std::filesystem::path& storage) {
    std::vector<double> weights;
    for (int rank = 0; rank < Vocabulary; ++rank)
        weights.push_back(1.0 / (rank + 1));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::mt19937 random(11);
    bench::makeSubfolders(storage, Folders, Subfolders, [&](const std::filesystem::path& folder) {
        for (int n = 0; n < Notes; ++n) {
            pf::ink::NoteContent content;
            while (content.text.size() < TextBytes)
                content.text += words[pick(random)] + (random() % 12 == 0 ? u'\n' : u' ');
            const QByteArray bytes = *pf::ink::NoteCodec::encode(content);
            std::ofstream(folder / bench::noteName(n), std::ios::binary)
                .write(bytes.constData(), bytes.size());
        }
    });
}

// The plain reading: every note found and its text read, nothing indexed.
std::vector<QString> readAll(const QString& folder) {
    std::vector<QString> texts;
    const std::atomic<bool> never{false};
    const NoteCollector::Stamps notes = NoteCollector::below(folder, never);
    texts.reserve(notes.size());
    for (auto it = notes.begin(); it != notes.end(); ++it)
        texts.push_back(NoteText::read(it.key()).value_or(QString()));
    return texts;
}

void waitIdle(NoteSearch& search) {
    QEventLoop loop;
    QObject::connect(&search, &NoteSearch::idle, &loop, [&] {
        if (!search.isBusy())
            loop.quit();
    });
    if (search.isBusy())
        loop.exec();
}

void removeIndex() {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path file = pf::Device::searchIndexFile();
        file += suffix;
        std::filesystem::remove(file);
    }
}

std::vector<QString> texts; // what the bare reading read, for the query's baseline

void BM_IndexBuild(benchmark::State& state) {
    double build = 0, reading = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        texts = readAll(Root);
        const Clock::time_point t1 = Clock::now();
        if (int(texts.size()) != TotalNotes)
            state.SkipWithError("the bare reading did not find every note");
        removeIndex();
        const Clock::time_point t2 = Clock::now();
        NoteSearch search(pf::Device::searchIndexFile());
        search.sync(Root);
        waitIdle(search);
        const Clock::time_point t3 = Clock::now();
        if (search.notes() != TotalNotes || search.unreadable() != 0)
            state.SkipWithError("the index does not hold every note");
        reading += seconds(t1 - t0);
        build += seconds(t3 - t2);
        state.SetIterationTime(seconds(t3 - t2));
    }
    const auto n = double(state.iterations());
    state.counters["build_s"] = build / n;
    state.counters["reading_s"] = reading / n;
    state.counters["notes_per_s"] = TotalNotes / (build / n);
    state.counters["reading_notes_per_s"] = TotalNotes / (reading / n);
    state.counters["ratio"] = build / reading;
    std::error_code error;
    state.counters["index_MB"] =
        double(std::filesystem::file_size(pf::Device::searchIndexFile(), error)) / 1e6;
}

void BM_TwoWordQuery(benchmark::State& state) {
    const QString first = words[30];
    const QString second = words[300];
    const QString typed = first + u' ' + second;
    NoteIndex index(pf::Device::searchIndexFile());
    if (!index.open())
        state.SkipWithError("no index");
    double query = 0, scan = 0;
    qsizetype found = 0, scanned = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const SearchHits hits = index.search(MatchExpression::fromTyped(typed), 50);
        const Clock::time_point t1 = Clock::now();
        std::vector<const QString*> matches;
        for (const QString& text : texts) {
            if (text.contains(first, Qt::CaseInsensitive) &&
                text.contains(second, Qt::CaseInsensitive)) {
                matches.push_back(&text);
                if (matches.size() == 50)
                    break;
            }
        }
        const Clock::time_point t2 = Clock::now();
        found = hits.size();
        scanned = qsizetype(matches.size());
        query += seconds(t1 - t0);
        scan += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const auto n = double(state.iterations());
    state.counters["query_ms"] = query / n * 1e3;
    state.counters["scan_ms"] = scan / n * 1e3;
    state.counters["ratio"] = query / scan;
    state.counters["hits"] = double(found);
    state.counters["scan_hits"] = double(scanned);
}

// One start: the document with its preferences set, the tree's initial update and the first
// paint. `search`: with the note search, whose check of the index runs in the background.
void startOnce(bool search, double& shown, double& checked) {
    const Clock::time_point t0 = Clock::now();
    CQuilleryDoc doc;
    doc.rootFolder = Root;
    doc.ActiveFileName = Root + "\\Folder 99\\Sub 9\\Note 99.pwi";
    if (search)
        doc.StartSearch();
    CQuilleryView view;
    bench::showTree(view, doc, QSize(240, 320));
    const Clock::time_point t1 = Clock::now();
    if (search)
        waitIdle(*doc.Search());
    const Clock::time_point t2 = Clock::now();
    shown += seconds(t1 - t0);
    checked += seconds(t2 - t0);
}

void BM_StartUp(benchmark::State& state) {
    double with = 0, without = 0, checked = 0;
    for (auto _ : state) {
        double shownWithout = 0, shownWith = 0, unused = 0;
        startOnce(false, shownWithout, unused);
        startOnce(true, shownWith, checked);
        with += shownWith;
        without += shownWithout;
        state.SetIterationTime(shownWith);
    }
    const auto n = double(state.iterations());
    state.counters["with_search_ms"] = with / n * 1e3;
    state.counters["without_search_ms"] = without / n * 1e3;
    state.counters["ratio"] = with / without;
    state.counters["index_checked_ms"] = checked / n * 1e3;
}

BENCHMARK(BM_IndexBuild)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_TwoWordQuery)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnTemporaryDevice(argc, argv, [] {
        makeVocabulary();
        generate(pf::Device::storageRoot());
    });
}

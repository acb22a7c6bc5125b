#pragma once

#include "platform/format/NoteContent.hpp"

#include <QRandomGenerator>
#include <algorithm>

namespace bench {

/// A drawing of `points` points in strokes of 100, each wandering from a random start within
/// `width` x `height` page units; the same note on every run.
inline pf::ink::NoteContent denseNote(int points, int width, int height) {
    constexpr int PointsPerStroke = 100;
    pf::ink::NoteContent note;
    note.view = pf::ink::ViewDrawing;
    QRandomGenerator random(7);
    for (int s = 0; s < points / PointsPerStroke; ++s) {
        pf::ink::Stroke stroke;
        float x = float(random.bounded(width)), y = float(random.bounded(height));
        for (int p = 0; p < PointsPerStroke; ++p) {
            x = std::clamp(x + float(random.bounded(6.0) - 3.0), 0.0f, float(width));
            y = std::clamp(y + float(random.bounded(6.0) - 3.0), 0.0f, float(height));
            stroke.points.push_back({x, y, 1.0f});
        }
        note.strokes.push_back(std::move(stroke));
    }
    return note;
}

} // namespace bench

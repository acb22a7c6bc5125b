#pragma once

#include "platform/format/NoteContent.hpp"

#include <cstdint>
#include <optional>

namespace pf::ink {

/// A stroke that can no longer change, with the format its points are written in, found once
/// when it is sealed. A note with many strokes is written without checking each stroke's
/// points again; since the stroke is only reachable as const, the format cannot go stale.
class SealedStroke {
public:
    explicit SealedStroke(Stroke stroke);
    // Copied, never moved from: a stroke moved out would leave its format behind.
    SealedStroke(const SealedStroke&) = default;
    SealedStroke& operator=(const SealedStroke&) = default;
    const Stroke& stroke() const { return stroke_; }
    /// The format byte its points are written in; nullopt when the stroke cannot be written.
    std::optional<std::uint8_t> format() const { return format_; }

private:
    Stroke stroke_;
    std::optional<std::uint8_t> format_;
};

/// One stroke for the encoder: either sealed, whose format is known, or plain, whose points
/// the encoder checks. Only a SealedStroke brings a format, so none is taken on trust.
class StrokeToWrite {
public:
    StrokeToWrite(const Stroke& stroke) : stroke_(&stroke) {}
    StrokeToWrite(const SealedStroke& sealed) : stroke_(&sealed.stroke()), sealed_(&sealed) {}
    // It refers to the stroke, which must outlive it.
    StrokeToWrite(Stroke&&) = delete;
    StrokeToWrite(SealedStroke&&) = delete;
    const Stroke& stroke() const { return *stroke_; }
    /// The sealed stroke, or nullptr when the format is not known.
    const SealedStroke* sealed() const { return sealed_; }

private:
    const Stroke* stroke_;
    const SealedStroke* sealed_ = nullptr;
};

} // namespace pf::ink

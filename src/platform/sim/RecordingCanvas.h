#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/Drawing.h"

namespace tavi {

// A canvas that records every operation with its numbers, measures text by a fixed rule and
// knows a configurable set of installed typefaces, so tests can check what a view draws.
class RecordingCanvas : public OperationCanvas {
public:
    // Each character is 0.6 of the font size wide plus the kern, a line 1.2 of the size high;
    // characters are Unicode code points.
    static Size textSize(const std::string& text, const TextStyle& style);
    // The centre of a run's bounding box, as measured by that rule.
    static Point centre(const Text& run);

    bool hasFont(const std::string& postScriptName, double) override { return installedFonts.contains(postScriptName); }
    Size measureText(const std::string& text, const TextStyle& style) override { return textSize(text, style); }
    Color labelColor() const override { return label; }
    Color secondaryLabelColor() const override { return secondaryLabel; }

    // The recorded operations of one kind, in drawing order.
    template <class T> std::vector<T> all() const {
        std::vector<T> found;
        for (const auto& operation : operations) {
            if (auto* op = std::get_if<T>(&operation)) found.push_back(*op);
        }
        return found;
    }
    // The texts drawn, in order.
    std::vector<std::string> texts() const;
    // The first run of `text`, or nullptr.
    const Text* findText(const std::string& text) const;
    // Whether every restore matches an earlier save and none is left open.
    bool statesBalanced() const;

    std::set<std::string> installedFonts;
    Color label{0, 0, 0, 0.85};
    Color secondaryLabel{0, 0, 0, 0.5};
    std::vector<Operation> operations;

protected:
    // Not inlined into the base's saveState(): there gcc 14 and 16 see the move of a variant known
    // to hold an empty alternative as reading the others' members (a false maybe-uninitialized).
    [[gnu::noinline]] void record(Operation operation) override { operations.push_back(std::move(operation)); }
};

}  // namespace tavi

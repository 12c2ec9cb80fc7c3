#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/EventLoop.h"
#include "support/WaylandPasteTarget.h"

namespace tavi::test {

// What the shake-to-paste tests on layer-shell compositors (KWin, wlroots) read of the dial and of
// the pastes.

// Quick strokes right and left about where `input` has the pointer (it moves to absolute
// positions: `at()` and `moveTo(x, y)`): two reversals, a shake for the first launch's
// sensitivity. Returns every point the pointer passed through.
template <class Input> std::set<std::pair<int, int>> shake(Input& input) {
    std::set<std::pair<int, int>> passed;
    QPoint at = input.at();
    for (int dx : {-30, 15, 15, 15, 15, -15, -15, -15, -15, 15, 15}) {
        at.rx() += dx;
        input.moveTo(at.x(), at.y());
        passed.insert({at.x(), at.y()});
        processEventsFor(15);
    }
    return passed;
}

// The dial's layer surface as the agent committed it (its test hook writes one line per panel).
struct Placement {
    int width = 0, height = 0;
    unsigned anchors = 0;
    int top = 0, right = 0, bottom = 0, left = 0;
    QPoint centre() const { return {left + width / 2, top + height / 2}; }
};

constexpr unsigned anchorTop = 1, anchorLeft = 4;

inline std::vector<Placement> placementsIn(const QString& path) {
    std::vector<Placement> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return found;
    static const QRegularExpression line(R"(size=(\d+)x(\d+) anchors=(\d+) margins=(-?\d+),(-?\d+),(-?\d+),(-?\d+))");
    for (const QByteArray& text : file.readAll().split('\n')) {
        const auto match = line.match(QString::fromLatin1(text));
        if (!match.hasMatch()) continue;
        found.push_back({match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toUInt(),
                         match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
                         match.captured(7).toInt()});
    }
    return found;
}

// The share of the pixels in `part` (in both images' coordinates) that differ between them.
inline double changedShare(const QImage& before, const QImage& after, QRect part) {
    part &= before.rect() & after.rect();
    if (part.isEmpty()) return 0;
    qsizetype changed = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
    return double(changed) / double(part.width() * part.height());
}

// Each paste carried one file, in every form the agent offers. The UTF-8 text's own type is checked
// where the target's Qt lists it: Qt 6.8 and later fold text/plain;charset=utf-8 into text/plain
// (6.11 lists UTF8_STRING instead).
inline void expectPastedFiles(const std::vector<WaylandPasteTarget::Paste>& pastes,
                              const std::vector<std::string>& urls) {
    ASSERT_EQ(pastes.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::string path = QUrl(QString::fromStdString(urls[i])).toLocalFile().toStdString();
        EXPECT_EQ(pastes[i].body("text/uri-list"), urls[i] + "\r\n") << i;
        EXPECT_EQ(pastes[i].body("x-special/gnome-copied-files"), "copy\n" + urls[i]) << i;
        EXPECT_EQ(pastes[i].body("x-special/mate-copied-files"), "copy\n" + urls[i]) << i;
        EXPECT_EQ(pastes[i].body("text/plain"), path) << i;
        for (const char* utf8Type : {"text/plain;charset=utf-8", "UTF8_STRING"})
            if (const std::string utf8 = pastes[i].body(utf8Type); utf8 != "-") {
                EXPECT_EQ(utf8, path) << i << " " << utf8Type;
            }
    }
}

}  // namespace tavi::test

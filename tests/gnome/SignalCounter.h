#pragma once

#include <QObject>

namespace tavi::test {

// Counts the pointer signals a bus connection receives from the extension.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
    int lastX = 0, lastY = 0;

public slots:
    void pointerMoved(int x, int y) {
        ++count;
        lastX = x;
        lastY = y;
    }
};

}  // namespace tavi::test

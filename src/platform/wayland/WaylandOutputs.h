#pragma once

#include <QPointF>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_output;
struct wl_registry;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace tavi {

class WaylandConnection;

// The compositor's outputs as they come and go: where each lies in the compositor's logical
// space (points) and the integer scale its buffers are drawn at. xdg-output gives the logical
// geometry where the compositor offers it; otherwise it is the output's position and its mode
// divided by its scale.
class WaylandOutputs {
public:
    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;  // the global's
        int scale = 1;
        QRect logical;

        // As the events arrive; `logical` is made from them at each done.
        QPoint position;
        QSize modePixels;
        std::int32_t transform = 0;
        zxdg_output_v1* xdgOutput = nullptr;
        WaylandOutputs* owner = nullptr;
        QPoint xdgPosition;
        QSize xdgSize;
    };

    // Learns the outputs there are now (two round trips); later ones arrive with the events.
    explicit WaylandOutputs(WaylandConnection& connection);
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // The output under a point of the logical space; else the nearest; null without outputs.
    const Output* at(QPointF point) const;
    // The highest scale of the outputs there are (1 without any).
    int highestScale() const;
    // The bounds of the outputs in the logical space; empty without any.
    QRect logicalDesktop() const;
    // Every output there is now, in the order they came.
    const std::vector<std::unique_ptr<Output>>& all() const { return outputs_; }
    // Called after an output's geometry is complete or changed (at its done) and after one is
    // gone, already removed from all().
    std::function<void()> onChange;

private:
    void add(std::uint32_t name, std::uint32_t version);
    void remove(std::uint32_t name);
    void watchLogicalGeometry(Output& output);

    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_registry* registry_;
    zxdg_output_manager_v1* xdgOutputs_;
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace tavi

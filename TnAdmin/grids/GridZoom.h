#pragma once

// The zoom steps of the grid windows: in and out by a tenth in integer arithmetic, between
// 40 and about 300 percent.

namespace GridZoom {

// The next zoom in, or the same zoom when it is 300 or more.
constexpr int In(int zoom) { return zoom < 300 ? zoom * 11 / 10 : zoom; }
// The next zoom out, or the same zoom when it is 40 or less.
constexpr int Out(int zoom) { return zoom > 40 ? zoom * 10 / 11 : zoom; }
constexpr int Reset(int) { return 100; }

}  // namespace GridZoom
